/*
 * Builds the sample book's test file on the first call, using a temporary folder, and keeps it for
 * later calls. It stores the file's bytes and, for each named target the builder reports, that
 * target's record kind and offset.
 */
#include "samplefile.h"

#include "description.h"
#include "output.h"
#include "support/testenv.h"
#include "testfile.h"

const SampleFile& sample() {
    static const SampleFile s = [] {
        TempDir dir;
        const BookDescription book = readDescription(EBOOK_SOURCE_DIR "/samples/book");
        BookOutput out(dir.path(), EBOOK_SOURCE_DIR "/samples/book");
        out.prepare();
        TaskTargets targets;
        SampleFile f;
        f.bytes = buildTestFile(book, out, targets);
        // Each builder target kind maps onto a SampleRecord kind, and any kind other than Choice
        // or Answer becomes Exam.
        for (const auto& [name, t] : targets)
            f.targets[name] = {t.kind == TaskTarget::Choice   ? SampleRecord::Choice
                               : t.kind == TaskTarget::Answer ? SampleRecord::Answer
                                                              : SampleRecord::Exam,
                               t.offset};
        return f;
    }();
    return s;
}
