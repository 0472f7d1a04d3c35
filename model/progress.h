#pragma once
// An observer of the time loop, for a display of its progress. The loop tells
// it of every step it has finished, from one thread at a time, between the
// steps; it must cost next to nothing, so it looks at a clock only now and
// then.

namespace zapata {

class StepObserver {
public:
  // Step nt of the run is finished.
  virtual void stepDone(int nt) = 0;

protected:
  ~StepObserver() = default;
};

} // namespace zapata
