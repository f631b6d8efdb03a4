#pragma once

// The plan and what its batch did as JSON lines, one object a line, for scripts. Every object has
// a "type". Names are given as "old" and "new", their text; where a name's bytes are not UTF-8,
// "old_base64" or "new_base64" holds the bytes themselves, and the text shows them as U+FFFD.
//   {"type":"plan","line":N,"old":..,"new":..,"state":"rename"|"stop"|"not-tried"[,"reason":..]}
//       one a planned rename, in plan order: renamed, the one where the batch would stop and why,
//       or after that one;
//   {"type":"plan-end","folder":..,"lines":N,"further":N,"stop_line":N[,"reason":..]}
//       after them: how many lines, how many more names would change beyond the plan, the line
//       where the batch would stop (0 for none);
//   {"type":"batch","line":N,"old":..,"new":..,"state":"renamed"|"refused"|"not-tried"
//    [,"reason":..]}
//       after a batch, one a line of the plan: what became of it;
//   {"type":"batch-end","planned":N,"renamed":N,"refused_line":N,"not_tried":N,"undoable":B
//    [,"reason":..][,"disk":[{"problem":..,"old":..,"new":..}]]}
//       how far the batch got, whether the journal holds it for --undo, and where the folder,
//       listed again, shows something else than the batch did ("problem": "new-name-missing",
//       "old-name-still-there" or "vanished-on-refusal").
// An undo gives each line back from the name its file bears now ("old") to the name the batch
// took from it ("new"), in the order it renames them, the batch's last line first:
//   {"type":"undo-plan","line":N,"old":..,"new":..,"state":"rename"|"already-back"|"stop"|
//    "not-tried"[,"reason":..]}
//       --undo --dry-run: one a line the undo would give back (or finds back already), in its
//       order, "line" being the batch's line;
//   {"type":"undo-plan-end","folder":..,"batch_time":..,"lines":N,"stop_line":N[,"reason":..]}
//       after them: the batch's folder and time (UTC, ISO 8601), how many lines, and the batch's
//       line where the undo would stop (0 for none);
//   {"type":"undo","line":N,"old":..,"new":..,"state":"renamed"|"already-back"|"refused"|
//    "not-tried"[,"reason":..]}
//   {"type":"undo-end","folder":..,"batch_time":..,"planned":N,"renamed":N,"refused_line":N,
//    "not_tried":N[,"reason":..]}
//       the same after an undo: what became of each line, and how far it got.

#include <QByteArray>

class RenamePlan;
struct BatchPrediction;
struct ExecutedPlan;
struct UndoLines;
enum class UndoStage;
struct UndoOffer;

QByteArray planJsonLines(const RenamePlan& plan, const BatchPrediction& prediction);
QByteArray batchJsonLines(const RenamePlan& plan, const ExecutedPlan& executed, bool undoable);
QByteArray undoJsonLines(const UndoOffer& offer, const UndoLines& undo, UndoStage stage);
