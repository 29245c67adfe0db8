// A presentation that draws nothing and remembers every request, in order, with the board as
// it stood when the request was made. Random draws can be noted in the same log, so that a
// test sees how they interleave with the requests.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "rules/presentation.h"

namespace tumbrix::testing {

enum class RequestKind {
  DrawEmptyPosition,
  DrawStone,
  PlayPickUpSweep,
  HighlightPosition,
  ShowMessages,
  Pause,
  PauseWhileThinking,
  PlayTune,
  RandomDraw,  // not a request: a number taken from the random generator
};

struct PresentationRequest {
  RequestKind kind = RequestKind::Pause;
  PositionIndex position = -1;       // DrawEmptyPosition, DrawStone, HighlightPosition
  int colour = -1;                   // DrawStone
  bool on = false;                   // HighlightPosition
  double value = 0.0;                // Pause, PauseWhileThinking: seconds; RandomDraw: the number
  int slices = 0;                    // PauseWhileThinking: the slices the work took
  std::string tune;                  // PlayTune
  std::array<std::string, 4> lines;  // ShowMessages: the lines as they were printed
  Board board;                       // empty positions when no board is watched

  // One line such as "DrawStone 10 colour 2" or "ShowMessages |Tumbrix!|Go Again!|".
  std::string Describe() const;
};

class RecordingPresentation : public Presentation {
 public:
  // `board` is copied into every request; nullptr records none.
  explicit RecordingPresentation(const Board* board = nullptr) : board_(board) {}

  void WatchBoard(const Board* board) { board_ = board; }
  void NoteRandomDraw(double value);
  void Clear() { requests_.clear(); }

  void DrawEmptyPosition(PositionIndex position) override;
  void DrawStone(PositionIndex position, StoneColour colour) override;
  void PlayPickUpSweep() override;
  void HighlightPosition(PositionIndex position, bool on) override;
  // Empties the lines after recording them, as the real panel does.
  void ShowMessages(MessagePanel& panel) override;
  void Pause(double seconds) override;
  // Runs the work to its end, slice by slice, then records the pause with its slices.
  void PauseWhileThinking(double seconds, ThinkingWork& work) override;
  void PlayTune(std::string_view tune) override;

  const std::vector<PresentationRequest>& requests() const { return requests_; }
  // The descriptions of every request from `first` on.
  std::vector<std::string> Log(std::size_t first = 0) const;
  std::size_t Count(RequestKind kind) const;
  // The lines of every ShowMessages, in order.
  std::vector<std::array<std::string, 4>> ShownPanels() const;

 private:
  PresentationRequest& Add(RequestKind kind);

  const Board* board_;
  std::vector<PresentationRequest> requests_;
};

}  // namespace tumbrix::testing
