#pragma once

#include "messages/class_words.h"
#include "web/core/values.h"

namespace horomi {

// The words of a class's results, by the names the page knows them by: the
// pupil's side has them from the core's module, the teacher's view from
// its own.
inline WordTable classWordsOf() { return wordTableOf(classWords()); }
// Those the pupil reads, for the practice view.
inline WordTable pupilWordsOf() { return wordTableOf(pupilClassWords()); }

}  // namespace horomi
