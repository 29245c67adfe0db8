/*
 * Turns each presentation call into one entry of a single ordered log, which tests then read as
 * text, as counts or as message panels. Entries are created in one place, which also copies the
 * watched board, so an entry keeps the position of its moment even after the game moves on.
 * Thinking work is really carried out here, while pauses take no time.
 */
#include "support/recording_presentation.h"

#include <algorithm>
#include <sstream>

namespace tumbrix::testing {

// Leaves out the board and the slice count, so tests that care about those must read the request
// itself. A highlight reads "HighlightPosition 3 on".
std::string PresentationRequest::Describe() const {
  std::ostringstream out;
  switch (kind) {
    case RequestKind::DrawEmptyPosition:
      out << "DrawEmptyPosition " << position;
      break;
    case RequestKind::DrawStone:
      out << "DrawStone " << position << " colour " << colour;
      break;
    case RequestKind::PlayPickUpSweep:
      out << "PlayPickUpSweep";
      break;
    case RequestKind::HighlightPosition:
      out << "HighlightPosition " << position << (on ? " on" : " off");
      break;
    case RequestKind::ShowMessages:
      out << "ShowMessages |" << lines[0] << '|' << lines[1] << '|' << lines[2] << '|' << lines[3];
      break;
    case RequestKind::Pause:
      out << "Pause " << value;
      break;
    case RequestKind::PauseWhileThinking:
      out << "PauseWhileThinking " << value;
      break;
    case RequestKind::PlayTune:
      out << "PlayTune " << tune;
      break;
    case RequestKind::RandomDraw:
      out << "RandomDraw " << value;
      break;
  }
  return out.str();
}

// The reference is good only until the next Add, since a growing vector moves its elements.
// Callers fill in their fields straight away.
PresentationRequest& RecordingPresentation::Add(RequestKind kind) {
  PresentationRequest& request = requests_.emplace_back();
  request.kind = kind;
  if (board_ != nullptr) request.board = *board_;
  return request;
}

void RecordingPresentation::NoteRandomDraw(double value) {
  Add(RequestKind::RandomDraw).value = value;
}

void RecordingPresentation::DrawEmptyPosition(PositionIndex position) {
  Add(RequestKind::DrawEmptyPosition).position = position;
}

void RecordingPresentation::DrawStone(PositionIndex position, StoneColour colour) {
  PresentationRequest& request = Add(RequestKind::DrawStone);
  request.position = position;
  request.colour = colour;
}

void RecordingPresentation::PlayPickUpSweep() { Add(RequestKind::PlayPickUpSweep); }

void RecordingPresentation::HighlightPosition(PositionIndex position, bool on) {
  PresentationRequest& request = Add(RequestKind::HighlightPosition);
  request.position = position;
  request.on = on;
}

void RecordingPresentation::ShowMessages(MessagePanel& panel) {
  // The copy must come before the clearing, or the log would hold four empty lines.
  Add(RequestKind::ShowMessages).lines = panel.lines;
  for (auto& line : panel.lines) line.clear();
}

void RecordingPresentation::Pause(double seconds) { Add(RequestKind::Pause).value = seconds; }

void RecordingPresentation::PauseWhileThinking(double seconds, ThinkingWork& work) {
  // Starts at 1 because the slice that ends the loop doesn't reach the increment: two unfinished
  // slices and a final one give 3.
  int slices = 1;
  while (!work.DoSlice()) ++slices;
  // Added only after the work is done, so whatever the work itself logs, such as random draws,
  // stands before the pause, and the reference can't be invalidated by it.
  PresentationRequest& request = Add(RequestKind::PauseWhileThinking);
  request.value = seconds;
  request.slices = slices;
}

void RecordingPresentation::PlayTune(std::string_view tune) {
  Add(RequestKind::PlayTune).tune = std::string(tune);
}

// Taking the size of `requests()` before an action and passing it as `first` gives that action's
// entries alone; a `first` at or past the end gives an empty log.
std::vector<std::string> RecordingPresentation::Log(std::size_t first) const {
  std::vector<std::string> log;
  for (std::size_t i = first; i < requests_.size(); ++i) log.push_back(requests_[i].Describe());
  return log;
}

std::size_t RecordingPresentation::Count(RequestKind kind) const {
  return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(),
                                                [kind](const auto& r) { return r.kind == kind; }));
}

std::vector<std::array<std::string, 4>> RecordingPresentation::ShownPanels() const {
  std::vector<std::array<std::string, 4>> panels;
  for (const auto& request : requests_) {
    if (request.kind == RequestKind::ShowMessages) panels.push_back(request.lines);
  }
  return panels;
}

}  // namespace tumbrix::testing
