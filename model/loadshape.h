#pragma once
// The shape in time of the oscillating part of the surface load: the
// harmonic term of Qe and fr with its ramps (the default), a history read
// from a file, or a built-in broadband load (a Ricker pulse, a linear
// sweep). Only the oscillating part changes shape; the dead load's ramp is
// the same for all of them (solver/load.h evaluates each one).

#include <string>
#include <vector>

namespace zapata {

enum class LoadKind { Harmonic, History, Pulse, Chirp };

// A load history: the oscillating stress q[k] (N/m2, the sign of Qe) at the
// time t[k] (s, strictly increasing), linearly interpolated between them and
// zero outside [t.front(), t.back()]. The times are doubles: a run of up to
// a billion steps needs the step's time to 1e-5 s over 10000 s, ten digits
// that single precision does not hold; the stresses are singles, as every
// stress of the model.
struct LoadHistory {
  std::vector<double> t;
  std::vector<float> q;
};

struct LoadShape {
  LoadKind kind = LoadKind::Harmonic;
  float fc = 0.0f;     // Pulse: the centre frequency, Hz
  float f1 = 0.0f;     // Chirp: the frequency at the end of the dead load's ramp, Hz
  float f2 = 0.0f;     // Chirp: the frequency at the last step, Hz
  LoadHistory history; // History: the table read from the file
};

} // namespace zapata
