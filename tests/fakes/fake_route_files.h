#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/route_files.h"

namespace rp::testing {

// Route files in memory: each save is recorded, and a save can be made to
// fail with a reason.
class FakeRouteFile : public RouteFile {
 public:
  explicit FakeRouteFile(std::optional<std::string> contents = std::nullopt,
                         std::vector<std::string>* record = nullptr)
      : existed_(contents.has_value()), contents_(contents.value_or("")), record_(record) {}
  bool existed() const override { return existed_; }
  const std::string& contents() const override { return contents_; }
  std::optional<std::string> save(std::string_view bytes) override {
    if (failWith) {
      ++failures;
      return failWith;
    }
    saves.emplace_back(bytes);
    if (record_ != nullptr) {
      record_->emplace_back(bytes);
    }
    return std::nullopt;
  }

  std::vector<std::string> saves;
  std::optional<std::string> failWith;
  int failures = 0;

 private:
  bool existed_;
  std::string contents_;
  std::vector<std::string>* record_;
};

class FakeRouteFiles : public RouteFiles {
 public:
  OpenedRouteFile open(std::string_view path) override {
    const auto it = files.find(std::string(path));
    if (refusal) {
      return OpenedRouteFile{nullptr, std::string(path) + ": " + *refusal};
    }
    auto file = std::make_unique<FakeRouteFile>(
        it == files.end() ? std::nullopt : std::optional<std::string>(it->second),
        &saved[std::string(path)]);
    opened = file.get();
    return OpenedRouteFile{std::move(file), {}};
  }
  ReadFile read(std::string_view path) override {
    const auto it = files.find(std::string(path));
    if (it == files.end()) {
      return ReadFile{std::nullopt, std::string(path) + ": does not exist"};
    }
    return ReadFile{it->second, {}};
  }
  std::optional<std::string> lastTripPath() override { return lastTrip; }
  void keepLastTrip(std::string_view bytes) override { lastTrips.emplace_back(bytes); }
  RouteHistory history(std::string_view path) override {
    RouteHistory kept;
    const auto it = histories.find(std::string(path));
    if (it != histories.end()) kept.versions = it->second;
    return kept;
  }
  bool keepsHistory() override { return historyKept; }

  std::map<std::string, std::string> files;
  std::optional<std::string> refusal;
  std::optional<std::string> lastTrip = "/state/routeplotter/last.gpx";
  std::vector<std::string> lastTrips;
  // Only while the run that opened it holds it.
  FakeRouteFile* opened = nullptr;
  // Every save of each file, by path, kept after its run has ended.
  std::map<std::string, std::vector<std::string>> saved;
  // The versions of each file's history, newest first ("" the last trip).
  std::map<std::string, std::vector<KeptVersion>> histories;
  bool historyKept = true;
};

}  // namespace rp::testing
