#pragma once

#include <QAbstractButton>

// A small round button drawn by the note itself, which lights up under the pointer.
class NoteButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NoteButton(QWidget *parent = nullptr);

protected:
    [[nodiscard]] bool isHovered() const { return hovered_; }
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool hovered_ = false;
};
