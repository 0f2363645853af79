/*
 * Tells whether a growing chunk already holds a frame that decides the last request. Expect keeps
 * the request's first six bytes, and Complete judges positions in turn against them until one
 * decides or needs more bytes.
 */
#include "modbus/ModbusReplyEnd.h"

#include <algorithm>

#include "modbus/ModbusReplyScan.h"
#include "modbus/ModbusResult.h"

namespace velmora::modbus {

void ModbusReplyEnd::Expect(const std::uint8_t* request, std::size_t length) {
    from_ = 0;
    expecting_ = length >= request_.size();
    if (expecting_) std::copy_n(request, request_.size(), request_.begin());
}

void ModbusReplyEnd::Forget() {
    expecting_ = false;
    from_ = 0;
}

bool ModbusReplyEnd::Complete(const std::uint8_t* chunk, std::size_t count) {
    if (!expecting_) return false;
    // Resumes where the last call stopped: if position 0 was skipped and position 1 was
    // incomplete, the longer chunk is judged from 1.
    for (; from_ < count; ++from_) {
        const std::uint8_t* frame = chunk + from_;
        switch (JudgeFrameAt(frame, count - from_, request_.data())) {
            case FrameAt::Skip:
                continue;
            case FrameAt::Incomplete:
                return false;
            case FrameAt::Reply:
                return true;
            case FrameAt::Exception:
                // An exception code that reads as 21, 23 or 25 decides this
                // chunk but not the transaction: the silence ends it.
                return EndsTransaction(ExceptionResult(frame[2]));
        }
    }
    return false;
}

}  // namespace velmora::modbus
