#pragma once

#include "notes/notebutton.h"

// A small warning sign in a note's band while its notes are not being saved; its tool tip says
// where and why, and a click asks for the save to be tried again at once. Hidden while saving
// works.
class SaveProblemMark final : public NoteButton {
    Q_OBJECT
public:
    explicit SaveProblemMark(QWidget *parent = nullptr);

    // Shows the mark with this explanation, or hides it for an empty one.
    void setProblem(const QString &problem);

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
