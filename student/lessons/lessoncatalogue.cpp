/*
 * Gives each lesson from 1 to kLessonCount its fixed title, exercise count, icon and end level,
 * and gives an empty entry for any other number.
 */
#include "lessoncatalogue.h"

#include "common/storedtext/profilereader.h"

namespace lessons {

const LessonInfo& lessonInfo(int lesson) {
    // Entry 0 is the empty fallback, so lesson numbers can index the table directly.
    static const LessonInfo table[kLessonCount + 1] = {
        {"", 0, 0, 0},
        {"1. Identify these intervals.", 9, 3, common::kLessonEndLevels[1]},
        {"2. Playback or Write the following melodies.", 13, 2, common::kLessonEndLevels[2]},
        {"3. Identify these chords.", 12, 4, common::kLessonEndLevels[3]},
        {"4. Playback or Write the following rhythms.", 8, 1, common::kLessonEndLevels[4]},
        {"5. Identify the following cadences.", 6, 5, common::kLessonEndLevels[5]},
        {"6. Identify the following time signatures.", 4, 7, common::kLessonEndLevels[6]},
        {"7. Play the following rhythms.", 12, 1, common::kLessonEndLevels[7]},
    };
    // Any number outside 1..kLessonCount, such as 0 or 8, returns entry 0 instead of reading past
    // the table.
    return table[lesson >= 1 && lesson <= kLessonCount ? lesson : 0];
}

// An out-of-range lesson gives an empty title.
QString lessonTitle(int lesson) { return QString::fromLatin1(lessonInfo(lesson).title); }

} // namespace lessons
