#pragma once
// Two modules that answer one request at once: on a shared line their transmitters overlap, and
// what the master receives is neither answer.

#include "protocol/Frame.h"

namespace sim {

// The bytes on the line when later starts one byte time after first: a driven 0 wins over the
// idle 1, so each byte is the bitwise AND of the two bytes on the line at that moment. Two equal
// answers still come out damaged, as they do on a real line whose transmitters never start in
// step.
protocol::AnswerBytes CollidedAnswer(const protocol::AnswerBytes& first,
                                     const protocol::AnswerBytes& later);

} // namespace sim
