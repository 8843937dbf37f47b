// The sample book's test file as bookmake writes it, with the offset of each exercise and exam.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct SampleRecord {
    enum Kind { Choice, Answer, Exam } kind = Choice;
    int32_t offset = 0;
};

struct SampleFile {
    std::string bytes;
    std::map<std::string, SampleRecord> targets; // by exercise or exam name
};

const SampleFile& sample();
