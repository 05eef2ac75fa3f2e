/*
 * Drives the undo lists at two levels: a single list of records with a current index, and a
 * manager that keeps one such list per key plus a global order of edits. `RecordingManager` notes
 * what a list reports as deleted, and scripted operations run through `run` turn each history into
 * text that is compared with the expected one. The multi-list tests put an unedited record in
 * front, add to the global history and then to the key's own list, and undo across keys.
 * Availability reports are read from a recording host.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/i_step_control.h"
#include "history/step_manager_basic.h"
#include "history/step_manager_multi.h"
#include "platform/host/host_context.h"
#include "platform/host/recording_host_channel.h"
#include "support/log_capture.h"

namespace VeskEditEngine::StepControl {
namespace {

// An empty record is written as "-", so a list holding one empty record ("-") differs from an
// empty list ("").
std::string joined(const std::vector<std::string>& records) {
  std::string out;
  for (const auto& r : records) out += (out.empty() ? "" : ",") + (r.empty() ? "-" : r);
  return out;
}

// Records every deletion notification (read before the base empties the records), and
// checks that the base really empties what it was given.
class RecordingManager : public StepManagerBasic<std::string> {
 public:
  using StepManagerBasic::StepManagerBasic;
  std::vector<std::string> deleted;  // one entry per notification, records joined by ","
  int actionCalls = 0;
  bool baseEmptiedRecords = true;

 protected:
  void OnCachedObjectsDeleted(std::vector<std::string>& records) override {
    // The text has to be taken before the base call, which empties the strings in place;
    // afterwards it would read "-" for each record.
    deleted.push_back(joined(records));
    StepManagerBasic::OnCachedObjectsDeleted(records);
    for (const auto& r : records) baseEmptiedRecords = baseEmptiedRecords && r.empty();
  }
};

// One operation of a scripted case; results of moves and look-ups are written as
// "prev:B", "next:-" (the empty value) and so on.
struct Op {
  enum Kind { Add, AddKeepIndex, Prev, Next, GetPrev, GetNext, Current, Cut, DropLast, Reset, SetIndex, Cleanup };
  Kind kind;
  std::string record = {};
  // The index to keep up to for `Cut`, the number of records for `DropLast`, the new index for
  // `SetIndex`; the other kinds ignore it.
  int n = 0;
};

Op add(std::string r) { return {Op::Add, std::move(r)}; }
Op addKeep(std::string r) { return {Op::AddKeepIndex, std::move(r)}; }
Op op(Op::Kind k, int n = 0) { return {k, {}, n}; }

std::string run(RecordingManager& m, const Op& o) {
  auto shown = [](const std::string& r) { return r.empty() ? std::string("-") : r; };
  switch (o.kind) {
    // The index moves one step on, not to the end: with A, B, C and index 0, adding D puts it at
    // 1, on B. A new branch therefore needs a cut first. At the limit the oldest record is
    // dropped.
    case Op::Add: m.newCacheObject(o.record, true); return "";
    // Neither the index nor the limit is applied here: a list limited to 2 can grow to A, B, C, D
    // with the index still at 1.
    case Op::AddKeepIndex: m.newCacheObject(o.record, false); return "";
    case Op::Prev: return "prev:" + shown(m.MovePrevious());
    case Op::Next: return "next:" + shown(m.MoveNext());
    case Op::GetPrev: return "getprev:" + shown(m.GetPrevious());
    case Op::GetNext: return "getnext:" + shown(m.GetNext());
    case Op::Current: return "cur:" + shown(m.Current());
    // Keeps records 0 to n and drops the rest, so -1 empties the list.
    case Op::Cut: m.RemoveStepIndexAfterComs(o.n); return "";
    // Counts from the end, unlike the cut: with five records, n = 2 keeps three and puts the index
    // on the third.
    case Op::DropLast: m.ResetStepWithStepLength(o.n); return "";
    case Op::Reset: m.Reset(); return "";
    case Op::SetIndex: m.ResetStepWithIndex(o.n); return "";
    case Op::Cleanup: m.Cleanup(); return "";
  }
  return "";
}

TEST(StepManagerBasic, ScriptedHistories) {
  struct Case {
    const char* name;
    int limit;
    std::vector<Op> ops;
    std::string results;  // non-empty results of the ops, space separated
    std::string list;
    int index;
    // One entry per expected notification; an entry "" is a notification that carried no records.
    std::vector<std::string> deleted;
  };
  // Where limit and undo meet, follow the index: A, B, C with limit 3, one step back to B at index
  // 1, then D is added. A falls out, the list is B, C, D, and the index is again 1, which is now C
  // rather than the new D.
  const Case cases[] = {
      {"the limit drops the oldest", 3, {add("A"), add("B"), add("C"), add("D")}, "", "B,C,D", 2, {"A"}},
      {"undo stops at the first record", 3,
       {add("A"), add("B"), add("C"), op(Op::Prev), op(Op::Prev), op(Op::Prev)},
       "prev:B prev:A prev:-", "A,B,C", 0, {}},
      {"redo walks forward to the end", 10,
       {add("A"), add("B"), add("C"), op(Op::Prev), op(Op::Prev), op(Op::Next), op(Op::Next), op(Op::Next)},
       "prev:B prev:A next:B next:C next:-", "A,B,C", 2, {}},
      {"look-ups do not move", 10,
       {add("A"), add("B"), add("C"), op(Op::Prev), op(Op::GetPrev), op(Op::GetNext), op(Op::Current)},
       "prev:B getprev:A getnext:C cur:B", "A,B,C", 1, {}},
      {"look-ups at the ends give the empty value", 10,
       {op(Op::Current), op(Op::GetPrev), op(Op::GetNext), add("A"), op(Op::GetPrev), op(Op::GetNext),
        op(Op::Current)},
       "cur:- getprev:- getnext:- getprev:- getnext:- cur:A", "A", 0, {}},
      {"adding after undo keeps the tail", 10,
       {add("A"), add("B"), add("C"), op(Op::SetIndex, 0), add("D"), op(Op::Current)}, "cur:B", "A,B,C,D", 1, {}},
      {"a new branch cuts the tail first", 10,
       {add("A"), add("B"), add("C"), op(Op::Prev), op(Op::Prev), op(Op::Cut, 0), add("D"), op(Op::Current)},
       "prev:B prev:A cur:D", "A,D", 1, {"B,C"}},
      {"cutting at the last record drops nothing", 10, {add("A"), add("B"), op(Op::Cut, 1)}, "", "A,B", 1, {}},
      {"cutting at -1 drops everything", 10, {add("A"), add("B"), op(Op::Cut, -1), op(Op::Current)}, "cur:-", "", -1,
       {"A,B"}},
      {"limit and stale tail together", 3,
       {add("A"), add("B"), add("C"), op(Op::Prev), add("D"), op(Op::Current)}, "prev:B cur:C", "B,C,D", 1, {"A"}},
      {"dropping the last records", 10,
       {add("A"), add("B"), add("C"), add("D"), add("E"), op(Op::DropLast, 2)}, "", "A,B,C", 2, {"D,E"}},
      {"dropping no record still notifies", 10, {add("A"), op(Op::DropLast, 0)}, "", "A", 0, {""}},
      {"reset keeps the first record", 10, {add("A"), add("B"), add("C"), op(Op::Reset)}, "", "A", 0, {"B,C"}},
      {"records added without index update", 2,
       {add("A"), add("B"), addKeep("C"), addKeep("D"), op(Op::Prev), op(Op::Next)},
       // count 4, index 1: |4 + 2 - 1| - 2 = 3 is not below the limit 2, so no undo.
       "prev:- next:C", "A,B,C,D", 2, {}},
      {"a single record cannot be undone", 5, {add("A"), op(Op::Prev)}, "prev:-", "A", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingManager m(c.limit);
    m.OnCachedObjectsDeletedAction = [&m] { ++m.actionCalls; };
    std::string results;
    for (const auto& o : c.ops) {
      const std::string r = run(m, o);
      // Operations without a result return an empty string and are left out, so the expected text
      // lists moves and look-ups only.
      if (!r.empty()) results += (results.empty() ? "" : " ") + r;
    }
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(joined(m.AllCachedObject()), c.list);
    EXPECT_EQ(m.CurrentStepCount(), static_cast<int>(m.AllCachedObject().size()));
    EXPECT_EQ(m.CurrentStepIndex(), c.index);
    // Cutting at the last index notifies nobody, while dropping a length of 0 does notify, with an
    // empty list. The cases pin down both.
    EXPECT_EQ(m.deleted, c.deleted);
    // The callback must run once per notification, including one that carries no records.
    EXPECT_EQ(m.actionCalls, static_cast<int>(c.deleted.size()));
    EXPECT_TRUE(m.baseEmptiedRecords);
  }
}

TEST(StepManagerBasic, MoveAvailability) {
  RecordingManager m(10);
  EXPECT_FALSE(m.CanMovePrevious());
  EXPECT_FALSE(m.CanMoveNext());
  m.newCacheObject("A", true);
  EXPECT_FALSE(m.CanMovePrevious());  // a single record
  EXPECT_FALSE(m.CanMoveNext());
  m.newCacheObject("B", true);
  m.newCacheObject("C", true);
  EXPECT_TRUE(m.CanMovePrevious());
  EXPECT_FALSE(m.CanMoveNext());
  // Sets the index without touching the list, so A, B and C all stay and redo becomes possible.
  m.ResetStepWithIndex(0);
  EXPECT_FALSE(m.CanMovePrevious());  // index 0, however many records
  EXPECT_TRUE(m.CanMoveNext());
}

TEST(StepManagerBasic, CutLogsStartAndLengthEvenWhenNothingIsDropped) {
  RecordingManager m(10);
  for (const char* r : {"A", "B", "C", "D"}) m.newCacheObject(r, true);
  // Started after the records are added, so that the capture holds just the two cuts.
  vesk::test::LogCapture log;
  m.RemoveStepIndexAfterComs(3);
  m.RemoveStepIndexAfterComs(1);
  // The start is the kept index plus 1 and the length is what follows it: with four records, a cut
  // at 3 logs 4 and 0, a cut at 1 logs 2 and 2.
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"From Tavo :开始删除多余步骤,起点：4，长度：0",
                                                   "From Tavo :开始删除多余步骤,起点：2，长度：2"}));
  EXPECT_EQ(m.deleted, std::vector<std::string>{"C,D"});
}

TEST(StepManagerBasic, CleanupHandsOverTheLiveListAndDisables) {
  RecordingManager m(10);
  int actionCalls = 0;
  m.OnCachedObjectsDeletedAction = [&] { ++actionCalls; };
  for (const char* r : {"A", "B", "C"}) m.newCacheObject(r, true);
  m.Cleanup();
  EXPECT_EQ(m.deleted, std::vector<std::string>{"A,B,C"});
  EXPECT_EQ(actionCalls, 1);
  // The callback is cleared after being called once, so whatever it captured is no longer held by
  // the list.
  EXPECT_FALSE(m.OnCachedObjectsDeletedAction);
  EXPECT_EQ(m.CurrentStepIndex(), -1);
  EXPECT_EQ(m.CurrentStepCount(), 0);
  // Moves and look-ups stay harmless; list operations are caller errors.
  EXPECT_FALSE(m.CanMovePrevious());
  EXPECT_FALSE(m.CanMoveNext());
  EXPECT_EQ(m.MovePrevious(), "");
  EXPECT_EQ(m.Current(), "");
  // `std::out_of_range` derives from `std::logic_error`, so these checks would accept it as well.
  EXPECT_THROW(m.newCacheObject("D", true), std::logic_error);
  EXPECT_THROW(m.RemoveStepIndexAfterComs(-1), std::logic_error);
  EXPECT_THROW(m.Reset(), std::logic_error);
  EXPECT_THROW(m.AllCachedObject(), std::logic_error);
  m.Cleanup();  // a second clean-up notifies nobody
  EXPECT_EQ(m.deleted.size(), 1u);
}

TEST(StepManagerBasic, CallerErrorsThrowAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(RecordingManager&)> call;
  };
  const Case cases[] = {
      {"cut above the last index", [](RecordingManager& m) { m.RemoveStepIndexAfterComs(3); }},
      {"cut below -1", [](RecordingManager& m) { m.RemoveStepIndexAfterComs(-2); }},
      {"drop more than there are", [](RecordingManager& m) { m.ResetStepWithStepLength(4); }},
      {"drop a negative length", [](RecordingManager& m) { m.ResetStepWithStepLength(-1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vesk::test::LogCapture log;
    RecordingManager m(10);
    for (const char* r : {"A", "B", "C"}) m.newCacheObject(r, true);
    // With three records the valid cuts are -1 to 2 and the valid lengths 0 to 3; the cases sit
    // just outside. The argument is checked before anything is logged, dropped or reported, as the
    // lines below confirm.
    EXPECT_THROW(c.call(m), std::out_of_range);
    EXPECT_EQ(joined(m.AllCachedObject()), "A,B,C");
    EXPECT_EQ(m.CurrentStepIndex(), 2);
    EXPECT_TRUE(m.deleted.empty());
    EXPECT_TRUE(log.texts().empty());
  }

  // An index set outside the list without validation makes the moves fail, not crash.
  RecordingManager stale(10);
  for (const char* r : {"A", "B", "C"}) stale.newCacheObject(r, true);
  stale.ResetStepWithIndex(7);
  EXPECT_THROW(stale.MovePrevious(), std::out_of_range);
  // A failed move leaves the index where it was instead of half moved.
  EXPECT_EQ(stale.CurrentStepIndex(), 7);
  stale.ResetStepWithIndex(-5);
  EXPECT_THROW(stale.GetNext(), std::out_of_range);
  EXPECT_THROW(stale.MoveNext(), std::out_of_range);
  // `Current` is more lenient than the moves: an index outside the list gives the empty value.
  EXPECT_EQ(stale.Current(), "");

  RecordingManager empty(10);
  // Reset keeps the first record, so it needs one to exist.
  EXPECT_THROW(empty.Reset(), std::out_of_range);
  RecordingManager noRoom(0);
  // With a limit of 0 no record could stay, so adding is refused and the list remains empty.
  EXPECT_THROW(noRoom.newCacheObject("A", true), std::logic_error);
  EXPECT_EQ(noRoom.CurrentStepCount(), 0);
}

// An edit component's undo surface, as the scene controller sees it.
class Component : public IStepControl {
 public:
  RecordingManager steps{10};
  // The interface returns nothing, so the record moved to is discarded here and read later through
  // `Current`.
  void MoveNext() override { steps.MoveNext(); }
  void MovePrevious() override { steps.MovePrevious(); }
  bool CanMoveNext() override { return steps.CanMoveNext(); }
  bool CanMovePrevious() override { return steps.CanMovePrevious(); }
};

TEST(IStepControl, DrivesAStepList) {
  Component component;
  IStepControl& control = component;
  for (const char* r : {"A", "B"}) component.steps.newCacheObject(r, true);
  ASSERT_TRUE(control.CanMovePrevious());
  control.MovePrevious();
  EXPECT_FALSE(control.CanMovePrevious());
  EXPECT_TRUE(control.CanMoveNext());
  control.MoveNext();
  EXPECT_EQ(component.steps.Current(), "B");
}

// The kind of step list StepMultiManagerBasic makes on its own.
struct TenStepList : RecordingManager {
  TenStepList() : RecordingManager(10) {}
};
using Multi = StepMultiManagerBasic<char, TenStepList, std::string>;

class StepMultiManagerTest : public testing::Test {
 protected:
  // Every list starts with its own unedited record, e.g. "X0".
  StepMultiManagerTest() {
    // Runs when a key gets its list. The unedited record is needed because a single record cannot
    // be undone: without "X0", the first edit of X would have nothing to go back to.
    multi.OnInitializeItemAction = [this](char key, TenStepList& list) {
      initialized += key;
      list.newCacheObject(std::string(1, key) + "0", true);
    };
  }
  void record(char key, bool report = false) {
    // Two steps that belong together: the first enters the key in the global history and yields
    // its list, the second stores the record in that list. Doing just one would leave the two out
    // of step.
    TenStepList& list = multi.AddNewHistoryRecord(key, report);
    // Numbered by the count before adding: the list holding "X0" has count 1, so the next record
    // is "X1", then "X2".
    list.newCacheObject(std::string(1, key) + std::to_string(list.CurrentStepCount()), true);
  }
  std::string history() const { return std::string(multi.historyList.begin(), multi.historyList.end()); }
  std::vector<std::string> reports() const {
    std::vector<std::string> out;
    for (const auto& e : host.log()) out.push_back(vesk::ToText(e));
    return out;
  }

  Multi multi;
  std::string initialized;
  vesk::RecordingHostChannel host;
  // Declared after `host`, whose address it takes, so it is also destroyed before it.
  vesk::ScopedHostChannel current{&host};
};

TEST_F(StepMultiManagerTest, UndoFollowsTheGlobalOrder) {
  record('X');
  record('Y');
  record('X');
  EXPECT_EQ(history(), "XYX");
  EXPECT_EQ(multi.stepManagerDic.size(), 2u);
  EXPECT_EQ(initialized, "XY");  // once per new key
  EXPECT_EQ(multi.currentStepIndex, 2);

  // The lists are X0, X1, X2 and Y0, Y1, and the history is X, Y, X. Undo takes the key at the
  // global index, steps that key's list back and lowers the index: X2 to X1, then Y1 to Y0. Redo
  // raises the index first and steps Y forward.
  EXPECT_EQ(multi.MovePreviousByHistory(false), "X1");
  EXPECT_EQ(multi.currentStepItem, multi.stepManagerDic.at('X').get());
  EXPECT_EQ(multi.MovePreviousByHistory(false), "Y0");
  EXPECT_EQ(multi.currentStepItem, multi.stepManagerDic.at('Y').get());
  EXPECT_EQ(multi.MoveNextByHistory(false), "Y1");
  EXPECT_EQ(multi.MovePreviousByHistory(false), "Y0");
  EXPECT_EQ(multi.MovePreviousByHistory(false), "X0");
  EXPECT_FALSE(multi.CanMovePreviousByHistory());
  EXPECT_TRUE(multi.CanMoveNextByHistory());
  EXPECT_THROW(multi.MovePreviousByHistory(false), std::out_of_range);  // callers check first
  // After three net undos the index is -1, and the failed fourth does not push it lower.
  EXPECT_EQ(multi.currentStepIndex, -1);
  EXPECT_TRUE(host.log().empty());
}

TEST_F(StepMultiManagerTest, RecordingAfterUndoCutsTheHistory) {
  record('X');
  record('Y');
  record('X');
  multi.MovePreviousByHistory(false);
  multi.MovePreviousByHistory(false);
  // The two undos left the global index at 0, so the entries Y and X after it are cut before the
  // new Y is appended. Called directly, without `record`, because only the global order is checked
  // here.
  multi.AddNewHistoryRecord('Y', false);
  EXPECT_EQ(history(), "XY");
  EXPECT_EQ(multi.currentStepIndex, 1);
  EXPECT_FALSE(multi.CanMoveNextByHistory());
  EXPECT_THROW(multi.MoveNextByHistory(false), std::out_of_range);
  EXPECT_EQ(multi.currentStepIndex, 1);
}

TEST_F(StepMultiManagerTest, ReportsAvailabilityWhenAsked) {
  record('X', true);
  record('Y', true);
  multi.MovePreviousByHistory(true);
  multi.MoveNextByHistory(true);
  multi.MovePreviousByHistory(false);
  // The arguments are undo and redo availability. The first undo leaves one entry on either side,
  // hence true and true; the last undo passes false and adds no line. The report goes out before
  // `record` stores its record, so it reflects the global history rather than the key's list.
  EXPECT_EQ(reports(), (std::vector<std::string>{"HostEditCallback.reportTavoStepManagerState(true, false)",
                                                 "HostEditCallback.reportTavoStepManagerState(true, false)",
                                                 "HostEditCallback.reportTavoStepManagerState(true, true)",
                                                 "HostEditCallback.reportTavoStepManagerState(true, false)"}));
}

TEST_F(StepMultiManagerTest, CleanHistoryListLeavesNothingUsable) {
  record('X');
  record('Y');
  multi.CleanHistoryList();
  EXPECT_TRUE(multi.stepManagerDic.empty());
  EXPECT_TRUE(multi.historyList.empty());
  EXPECT_FALSE(multi.CanMovePreviousByHistory());
  EXPECT_FALSE(multi.CanMoveNextByHistory());
  // The cleaned manager cannot be filled again; further recording and undo are treated as caller
  // errors, while the availability checks above still answer false.
  EXPECT_THROW(multi.AddNewHistoryRecord('X', false), std::logic_error);
  EXPECT_THROW(multi.MovePreviousByHistory(false), std::logic_error);
}

}  // namespace
}  // namespace VeskEditEngine::StepControl
