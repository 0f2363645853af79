// velmora-picture: velmora-cli's convert and show for pictures that need
// Qt's decoders (every picture but a 1-bit BMP). velmora-cli runs it in its
// own place with the same arguments.
#include <QGuiApplication>
#include <QtGlobal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/PictureCommand.h"
#include "picture/DecodePicture.h"

using namespace velmora;

namespace {

// Qt's decoders speak of broken files on their own; the command says what
// went wrong once, in its own words.
void QuietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!IsPictureCommand(args)) {
        std::fprintf(stderr, "velmora-picture: run by velmora-cli for convert and show\n%s",
                     PictureUsage().c_str());
        return ExitCode(ExitStatus::kUsage);
    }
    qInstallMessageHandler(QuietMessages);
    // Fonts for text in SVG pictures; no display needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    return RunPictureCommand(
        args, [](const std::string& path, const logo::ConvertOptions& options) {
            PictureRead read;
            picture::DecodedPicture decoded = picture::DecodePicture(path, options);
            if (!decoded.Ok()) {
                read.status = ExitStatus::kUnreadable;
                read.error = decoded.text;
                return read;
            }
            read.picture = std::move(decoded.picture);
            return read;
        });
}
