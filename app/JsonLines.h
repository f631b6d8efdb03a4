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

#include <QByteArray>

class RenamePlan;
struct BatchPrediction;
struct ExecutedPlan;

QByteArray planJsonLines(const RenamePlan& plan, const BatchPrediction& prediction);
QByteArray batchJsonLines(const RenamePlan& plan, const ExecutedPlan& executed, bool undoable);
