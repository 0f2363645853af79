#!/bin/sh
# A stand-in for "velmora-cli --auto --keep-going --events" that writes
# boards quickly without a line, for the gang window's own tests. What it
# does depends on its port: $VELMORA_FAKE_STATIONS/COMn holds one of
#   write  boards written one after another (the default)
#   fail   the first board fails with a prompt; then it waits for the next
#   hang   boards written, and SIGTERM is not answered
#   error  the port cannot be opened: an error event, exit status 3
# Its arguments and every line the window gets are also appended to
# $VELMORA_FAKE_STATIONS/COMn.log.
all="$*"
port=""
while [ $# -gt 0 ]; do
    [ "$1" = "--port" ] && port="$2" && shift
    shift
done
echo "args: $all" >>"$VELMORA_FAKE_STATIONS/$port.log"
mode=$(cat "$VELMORA_FAKE_STATIONS/$port" 2>/dev/null || echo write)
stop=0
if [ "$mode" = hang ]; then trap '' TERM; else trap 'stop=1' TERM INT; fi

say() {
    line="{\"event\":\"$1\",\"t_ms\":0,\"port\":\"$port\"$2}"
    echo "$line"
    echo "$line" >>"$VELMORA_FAKE_STATIONS/$port.log"
}
banner() { say banner ",\"kind\":\"$1\",\"text\":\"$2\""; }

if [ "$mode" = error ]; then
    say error ",\"text\":\"$port 无法打开\""
    exit 3
fi

written=0
failed=0
board() {
    banner writing "正在写入，请稍候... ..."
    n=1
    while [ $n -le "$1" ]; do
        sleep 0.02
        say progress ",\"n\":$n,\"max\":13"
        n=$((n + 1))
    done
}
banner idle "请插入新板卡... ..."
if [ "$mode" = fail ]; then
    board 3
    failed=1
    say board ",\"result\":9,\"written\":false,\"duration_ms\":60"
    banner failed "写入失败，请插入新板卡... ..."
    say prompt ",\"text\":\"协议：MODBUS 串口：$port\""
    say waiting_removal ""
    while [ $stop = 0 ]; do sleep 0.02; done
else
    while [ $stop = 0 ]; do
        board 13
        written=$((written + 1))
        say written ",\"count\":$written"
        say board ",\"result\":0,\"written\":true,\"duration_ms\":260"
        banner succeeded "写入成功，请插入新板卡... ..."
        sleep 0.05
    done
fi
say end ",\"written\":$written,\"failed\":$failed"
exit 0
