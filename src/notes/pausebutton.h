#pragma once

#include "notes/notebutton.h"
#include "rising/pauselook.h"

// The small round button in a note's top right corner that pauses and resumes rising. It draws
// its symbol itself, in the look's tint, crisp at any device pixel ratio.
class PauseButton final : public NoteButton {
    Q_OBJECT
public:
    explicit PauseButton(QWidget *parent = nullptr);

    void setLook(const PauseLook &look);
    [[nodiscard]] PauseSymbol symbol() const { return symbol_; }
    [[nodiscard]] QColor tint() const { return tint_; }

    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PauseSymbol symbol_ = PauseSymbol::Pause;
    QColor tint_;
};
