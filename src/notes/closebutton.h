#pragma once

#include "notes/notebutton.h"

// The round close button at the left of a note's top band.
class CloseButton final : public NoteButton {
    Q_OBJECT
public:
    explicit CloseButton(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
