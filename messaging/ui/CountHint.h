#pragma once

#include <QLabel>

class QPlainTextEdit;

// The small hint beside a count label: how many more characters the text can take before another
// part begins and, for a text under the 70-character rule, the first character that put it there,
// which the link "نمایش" selects in the text box. It follows its own text box.
class CountHint final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CountHint)

public:
    explicit CountHint(QPlainTextEdit* box, QWidget* parent = nullptr);

    void refresh();
    // Selects the first character above 255 in the text box and gives it the focus.
    void highlightFirstWide();

private:
    QPlainTextEdit* FBox;
};
