// One toolkit application for the whole test process, with the backend set
// up on it as the program's entry does.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>

#include "platform/qt/qtbackend.h"

namespace qttest {

class AppEnvironment : public ::testing::Environment {
 public:
  explicit AppEnvironment(const char* name) : name_(name) {}
  void SetUp() override {
    app_ = std::make_unique<QApplication>(argc_, argv_);
    QtBackendSetUp(*app_);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::string name_;
  int argc_ = 1;
  char* argv_[2] = {name_.data(), nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace qttest
