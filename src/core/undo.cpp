#include "core/undo.h"

namespace woof {

bool DesignState::SameDesign(const DesignState& o) const {
  return systems == o.systems && metric == o.metric && ambient.T == o.ambient.T &&
         ambient.P == o.ambient.P;
}

void UndoHistory::Record(const DesignState& before, const DesignState& after, std::string what) {
  if (before.SameDesign(after)) return;
  undone_.clear();
  done_.push_back({before, after, std::move(what)});
  while (done_.size() > depth_) done_.pop_front();
}

std::optional<UndoHistory::Step> UndoHistory::Undo() {
  if (done_.empty()) return std::nullopt;
  Change c = std::move(done_.back());
  done_.pop_back();
  Step s{c.before, c.what};
  undone_.push_back(std::move(c));
  return s;
}

std::optional<UndoHistory::Step> UndoHistory::Redo() {
  if (undone_.empty()) return std::nullopt;
  Change c = std::move(undone_.back());
  undone_.pop_back();
  Step s{c.after, c.what};
  done_.push_back(std::move(c));
  return s;
}

void UndoHistory::Clear() {
  done_.clear();
  undone_.clear();
}

}  // namespace woof
