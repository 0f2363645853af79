// A line of the form for what the operator should know beyond the banner:
// that the window closes once the board in hand is finished, and a trouble
// of the bench that lasts (the settings or the record of boards cannot be
// written, the chosen port could not be opened and why). A topic is shown, once, for as long as it
// is set, however often it is set again; the line is hidden while no topic is set.
#pragma once

#include <QLabel>
#include <array>

namespace velmora {

class NoticeLine : public QLabel {
    Q_OBJECT

  public:
    enum class Topic { Closing, Port, Settings, Records, Count };  // shown in this order

    explicit NoticeLine(QWidget* parent = nullptr);

    // The topic's text; an empty text clears the topic.
    void Set(Topic topic, const QString& text);
    QString Text(Topic topic) const { return texts_[static_cast<std::size_t>(topic)]; }

  private:
    std::array<QString, static_cast<std::size_t>(Topic::Count)> texts_;
};

}  // namespace velmora
