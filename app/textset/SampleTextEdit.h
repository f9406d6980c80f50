// The tester's sample text (rich edit 1088, single line): no wrapping, Enter
// adds no line (it goes to the dialog, whose default button takes it), and a
// paste inserts plain text up to its first line break.
//
// Marks (the matches of the tester) are painted over the plain text, bold, red
// on light yellow, where they are in view: the document itself holds no format
// per mark, since hundreds of thousands of format runs on one line make every
// layout and paint of the line slow. A mark stays on its characters while the
// text is edited around it; text inserted into a mark is not marked.
#pragma once

#include <QTextCharFormat>
#include <QTextEdit>
#include <utility>
#include <vector>

class CSampleTextEdit : public QTextEdit {
public:
    using Range = std::pair<qsizetype, qsizetype>;  // [start, end) in the text

    explicit CSampleTextEdit(QWidget* parent = nullptr);

    // Replaces the marks by these ranges (sorted, not overlapping, not empty).
    void SetMarks(std::vector<Range> marks);
    const std::vector<Range>& Marks() const { return m_marks; }
    // How a mark looks: bold, text RGB(255, 0, 0), background RGB(255, 255, 153).
    static QTextCharFormat MarkFormat();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FollowEdit(int position, int removed, int added);
    void PaintMarks(QPainter& painter) const;

    std::vector<Range> m_marks;
};
