#pragma once

#include "notes/notebutton.h"

// A small blue sign in a note's band after another program's version of the notes file was
// kept beside it; its tool tip says where. A click dismisses it. Hidden while there is nothing
// to tell.
class KeptCopyButton final : public NoteButton {
    Q_OBJECT
public:
    explicit KeptCopyButton(QWidget *parent = nullptr);

    // Shows the sign with this explanation, or hides it for an empty one.
    void setNotice(const QString &notice);

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
