// Nothing clipped: the window's size is fixed, so every text of its controls
// fits the control in either language. Walks every label, button and group
// box of the main form, the gang window, the failure prompt and the about
// box, made in Chinese and in English.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <memory>
#include <string>
#include <vector>

#include "FormUnderTest.h"
#include "GuiTestApp.h"
#include "ScopedEnv.h"
#include "app/CAboutDlg.h"
#include "app/QtTranslations.h"
#include "controls/CFailPromptDlg.h"
#include "gangview/GangFrame.h"
#include "gangview/GangView.h"
#include "text/Language.h"
#include "write/LineDefaults.h"

namespace velmora {
namespace {

// The width a text takes in a widget's font: its widest line, without the
// mnemonic's "&".
int TextWidth(const QWidget* widget, QString text) {
    text.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, widget->fontMetrics().horizontalAdvance(line));
    return widest;
}

// Each control under root whose text is wider than the room it has, as
// "name: text (needs N, has M)".
std::vector<std::string> Clipped(const QWidget* root) {
    std::vector<std::string> clipped;
    auto check = [&](const QWidget* widget, const QString& text, int room) {
        if (text.isEmpty() || !widget->isVisibleTo(root->window())) return;
        const int needs = TextWidth(widget, text);
        if (needs > room)
            clipped.push_back(widget->objectName().toStdString() + " \"" + text.toStdString() +
                              "\" (needs " + std::to_string(needs) + ", has " +
                              std::to_string(room) + ")");
    };
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            // A wrapped label breaks between words: its longest word must fit.
            if (label->wordWrap()) {
                for (const QString& word :
                     label->text().split(QRegularExpression(QStringLiteral("\\s+"))))
                    check(label, word, label->contentsRect().width());
            } else if (label->pixmap().isNull()) {
                check(label, label->text(), label->contentsRect().width());
            }
        } else if (const auto* check_box = qobject_cast<const QCheckBox*>(widget)) {
            const int box = check_box->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                            check_box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
            check(check_box, check_box->text(), check_box->width() - box);
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            const int margin = 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin);
            check(button, button->text(), button->width() - margin);
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            check(group, group->title(), group->width() - group->fontMetrics().height());
        }
    }
    return clipped;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "  " + line + "\n";
    return text;
}

class TextFitTest : public ::testing::TestWithParam<text::Language> {
  protected:
    void SetUp() override {
        test::GuiApp();
        text::SetLanguage(GetParam());
        InstallQtTranslations();
    }
    void TearDown() override { text::SetLanguage(text::Language::kChinese); }
    test::TempDir dir;
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};  // no port at all
};

TEST_P(TextFitTest, TheMainFormAndItsBoxes) {
    test::FormUnderTest form(dir.Path());
    ASSERT_TRUE(form.WaitStarted());
    EXPECT_TRUE(Clipped(form.view).empty()) << Lines(Clipped(form.view));
    CFailPromptDlg prompt(kProtocolModbus, 1, true);
    prompt.show();
    EXPECT_TRUE(Clipped(&prompt).empty()) << Lines(Clipped(&prompt));
    CAboutDlg about;
    about.show();
    EXPECT_TRUE(Clipped(&about).empty()) << Lines(Clipped(&about));
}

TEST_P(TextFitTest, TheGangWindow) {
    auto* view = new GangView;
    view->SetConfigPath(dir / "config.ini");
    view->OnInitialUpdate();
    GangFrame frame(view);
    frame.show();
    EXPECT_TRUE(Clipped(view).empty()) << Lines(Clipped(view));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, TextFitTest,
                         ::testing::Values(text::Language::kChinese, text::Language::kEnglish),
                         [](const auto& info) {
                             return info.param == text::Language::kEnglish ? "English" : "Chinese";
                         });

}  // namespace
}  // namespace velmora
