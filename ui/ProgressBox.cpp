/*
 * Builds the progress dialog and drives it from timers. After DelayMs the box appears, and from
 * then on every RefreshMs refresh() reads the shared BatchControl for the number done and the line
 * in flight. Stop, Escape and the close button all end in stop(), which only asks the control to
 * stop and leaves the dialog open.
 */
#include "ui/ProgressBox.h"

#include "engine/undo/UndoBatch.h"
#include "messages/TextParts.h"
#include "messages/WindowMessages.h"
#include "platform/FileNameEncoding.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int RefreshMs = 100;

} // namespace

ProgressBox::ProgressBox(QWidget* window, ProgressKind kind, qsizetype total,
                         std::shared_ptr<BatchControl> control,
                         std::function<QString(qsizetype line)> nameOfLine)
    : QDialog(window)
    , m_kind(kind)
    , m_total(total)
    , m_control(std::move(control))
    , m_nameOfLine(std::move(nameOfLine))
    , m_count(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_name(new QLabel(this))
    , m_timeLeft(new QLabel(this))
    , m_stop(new QPushButton(stopButtonText(), this)) {
    setObjectName(QStringLiteral("ProgressBox"));
    setWindowTitle(programTitleText());
    m_count->setObjectName(QStringLiteral("ProgressCount"));
    m_name->setObjectName(QStringLiteral("ProgressName"));
    m_timeLeft->setObjectName(QStringLiteral("ProgressTimeLeft"));
    m_stop->setObjectName(QStringLiteral("StopButton"));
    // Enter typed on for the window must not stop the batch; Escape and Space do, and a click.
    m_stop->setAutoDefault(false);
    // The bar counts finished renames, from 0 to total.
    m_bar->setRange(0, static_cast<int>(total));
    m_bar->setTextVisible(false);
    m_name->setTextFormat(Qt::PlainText);
    // A long name is cut, never the box widened past the screen.
    m_name->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    // With its width policy Ignored, the label takes the width the layout gives it rather than its
    // text's, so the elision in refresh() has a fixed width to fit.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_stop, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_count);
    layout->addWidget(m_bar);
    layout->addWidget(m_name);
    layout->addWidget(m_timeLeft);
    layout->addWidget(buttons);
    connect(m_stop, &QPushButton::clicked, this, &ProgressBox::stop);

    m_running.start();
    connect(&m_refresh, &QTimer::timeout, this, &ProgressBox::refresh);
    // The refresh timer starts only in appear(), so nothing is read from the control before the
    // box shows.
    QTimer::singleShot(DelayMs, this, &ProgressBox::appear);
}

std::function<QString(qsizetype)> ProgressBox::namesGivenBack(const UndoOffer& offer) {
    // Line k reads element k-1 of the batch's lines and decodes its newName.
    return [batch = offer.entry.batch](qsizetype line) {
        return decodeFileName(batch->lines[static_cast<size_t>(line - 1)].newName);
    };
}

void ProgressBox::appear() {
    refresh();
    show();
    activateWindow();
    m_stop->setFocus();
    m_refresh.start(RefreshMs);
}

void ProgressBox::refresh() {
    const qsizetype done = m_control->done();
    // Passes done+1, capped at total: with 4 of 10 done it passes 5, and with all 10 done still
    // 10.
    m_count->setText(progressText(m_kind, std::min(done + 1, m_total), m_total));
    m_bar->setValue(static_cast<int>(done));
    const qsizetype line = m_control->line();
    // A line of 0 or less shows no name.
    const QString name = line > 0 ? quotedName(m_nameOfLine(line)) : QString();
    m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideMiddle, m_name->width()));
    // Once a stop is asked for, the time-left label keeps the text stop() put there.
    if (m_control->stopRequested())
        return;
    m_timeLeft->setText(timeLeftText(secondsLeft(done, m_total, m_running.elapsed())));
}

void ProgressBox::stop() {
    m_control->requestStop();
    m_stop->setEnabled(false);
    m_timeLeft->setText(stoppingText());
}

// Escape: the box stays until the work has ended.
void ProgressBox::reject() {
    stop();
}

void ProgressBox::closeEvent(QCloseEvent* event) {
    stop();
    // Ignoring the event keeps the box open until its owner removes it.
    event->ignore();
}
