#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "services/answers.h"

namespace rp::testing {

// Thrown when the code under test asks more than the script answers.
struct AnswersExhausted {
  std::string prompt;
};

// Answers given in order, whatever the prompt; every prompt asked is kept.
class ScriptedAnswers : public Answers {
 public:
  explicit ScriptedAnswers(std::vector<std::string> answers = {})
      : answers_(answers.begin(), answers.end()) {}

  void add(std::string answer) { answers_.push_back(std::move(answer)); }

  Text lineInput(std::string_view prompt) override { return next(std::string(prompt)); }
  Text itemInput(std::string_view prompt, bool questionMark) override {
    return next(std::string(prompt) + (questionMark ? "? " : ""));
  }

  std::vector<std::string> prompts;

 private:
  Text next(std::string prompt) {
    prompts.push_back(prompt);
    if (answers_.empty()) {
      throw AnswersExhausted{prompt};
    }
    Text answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

  std::deque<std::string> answers_;
};

}  // namespace rp::testing
