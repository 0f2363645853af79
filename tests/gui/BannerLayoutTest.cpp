// The banners as the operator reads them: the note that an automatic run has
// stopped by itself is never broken across two lines, in the main form's
// banner or in a gang station's tile.
#include <gtest/gtest.h>

#include <QTextLayout>
#include <filesystem>
#include <memory>
#include <string>

#include "FormUnderTest.h"
#include "GuiTestApp.h"
#include "ScopedEnv.h"
#include "controls/CColorStaticST.h"
#include "gang/StationEvent.h"
#include "gang/StationState.h"
#include "gangview/GangFrame.h"
#include "gangview/GangView.h"
#include "gangview/StationTile.h"
#include "write/StatusPanel.h"

namespace velmora {
namespace {

// The lines a word-wrapped plain-text label shows, laid out as the label
// draws its text: in its contents less its margin, a line break where the
// text has one.
QStringList ShownLines(const QLabel& label) {
    const int width = label.contentsRect().width() - 2 * label.margin();
    QString text = label.text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// The stop note lies whole on one line.
testing::AssertionResult NoteOnOneLine(const QLabel& label) {
    const QString note = QString::fromUtf8(kTextRunStopped);
    const QStringList lines = ShownLines(label);
    for (const QString& line : lines)
        if (line.contains(note)) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "lines: " << lines.join(QStringLiteral(" / ")).toStdString();
}

// The banner texts that carry the note: a failed board that ended the run,
// and a HART run that ended on a revision error while it waited for a board.
const std::string kStoppedTexts[] = {std::string(kTextFailed) + kTextRunStopped,
                                     std::string(kTextInsertBoard) + kTextRunStopped};

class BannerLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override { test::GuiApp(); }
    test::TempDir dir;
    // No serial ports: nothing is opened.
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
};

TEST_F(BannerLayoutTest, TheMainFormsBannerKeepsTheStopNoteWhole) {
    test::FormUnderTest form(dir.Path());
    ASSERT_TRUE(form.WaitStarted());
    for (const std::string& text : kStoppedTexts) {
        SCOPED_TRACE(text);
        form.view->Form().ui.ShowBanner(BannerState::Failed, text);
        EXPECT_TRUE(NoteOnOneLine(*form.view->Banner()));
    }
}

TEST_F(BannerLayoutTest, AStationTilesBannerKeepsTheStopNoteWhole) {
    auto* view = new GangView;
    view->SetConfigPath(dir / "config.ini");
    view->OnInitialUpdate();
    GangFrame frame(view);
    frame.show();
    StationTile* tile = view->Tile(0);
    for (const std::string& text : kStoppedTexts) {
        SCOPED_TRACE(text);
        gang::StationState state;
        state.Started();
        gang::StationEvent banner;
        banner.kind = gang::EventKind::kBanner;
        banner.banner = BannerState::Failed;
        banner.text = text;
        state.Apply(banner);
        tile->Show(state);
        EXPECT_TRUE(NoteOnOneLine(*tile->Banner()));
    }
}

}  // namespace
}  // namespace velmora
