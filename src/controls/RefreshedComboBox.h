// A drop-down list that brings its entries up to date each time it opens,
// by mouse or keyboard, before the list is shown.
#pragma once

#include <QComboBox>
#include <functional>

namespace velmora {

class RefreshedComboBox : public QComboBox {
    Q_OBJECT

  public:
    explicit RefreshedComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

    // Runs each time the list is about to open; none at first.
    void SetRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }

    void showPopup() override;

  private:
    std::function<void()> refresh_;
};

}  // namespace velmora
