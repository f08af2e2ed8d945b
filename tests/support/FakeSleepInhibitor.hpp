#pragma once
// A sleep inhibitor that only counts: the holds taken and still kept, the reasons given, and a
// failure to answer with when set. The counts outlive the inhibitor, which its owner keeps.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/SleepInhibitor.hpp"

namespace quorvel::testing {

struct SleepHolds {
    int taken = 0;
    /// Holds given out and not yet released.
    int kept = 0;
    std::vector<std::string> reasons;
    /// The error every hold answers with while set.
    std::optional<std::string> failure;
};

class FakeSleepInhibitor final : public SleepInhibitor {
public:
    explicit FakeSleepInhibitor(SleepHolds& holds) : holds_(holds) {}

    Expected<std::unique_ptr<Hold>, DesktopError> hold(std::string_view reason) override {
        holds_.reasons.emplace_back(reason);
        if (holds_.failure) return unexpected(DesktopError{*holds_.failure});
        ++holds_.taken;
        return std::unique_ptr<Hold>(std::make_unique<CountedHold>(holds_));
    }

private:
    class CountedHold final : public Hold {
    public:
        explicit CountedHold(SleepHolds& holds) : holds_(holds) { ++holds_.kept; }
        ~CountedHold() override { --holds_.kept; }

    private:
        SleepHolds& holds_;
    };

    SleepHolds& holds_;
};

}  // namespace quorvel::testing
