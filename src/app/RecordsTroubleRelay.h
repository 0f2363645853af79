// Carries the recorder's trouble (rows wait because a database cannot be
// written, or no longer do) from the recording thread to the window. The
// recording thread never waits for the window: it leaves the latest state
// and goes on; the user-interface thread hands it on when it gets to it.
#pragma once

#include <QObject>
#include <functional>
#include <mutex>

namespace velmora {

class RecordsTroubleRelay : public QObject {
    Q_OBJECT

  public:
    // Construct on the user-interface thread, before the recorder it serves,
    // and destroy it after that recorder.
    RecordsTroubleRelay() = default;

    // For RecorderSettings::troubleChanged: from any thread, returns at once.
    void Report(bool troubled);

    // User-interface thread: where the state goes from now on; none drops it.
    void SetReceiver(std::function<void(bool troubled)> receiver);

  private slots:
    void Deliver();

  private:
    std::mutex mutex_;
    bool troubled_ = false;
    std::function<void(bool)> receiver_;
};

}  // namespace velmora
