#!/usr/bin/env bash
# scripts/check.sh on small trees planted in a throw-away folder, each a copy of the checks
# with one breach added: it passes on the sound tree and fails on each breach, naming the file,
# the line and the rule.
#
#   check-test.sh <source folder>
set -euo pipefail
source=${1:?usage: check-test.sh <source folder>}
# Skipped where the checks' own tools are missing (scripts/setup.sh installs them).
for tool in clang-format python3 git; do command -v "$tool" >/dev/null || exit 77; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree with the checks and one sound file per layer, plus the breach's file ($2, text $3).
plant() {
  local tree=$work/$1
  mkdir -p "$tree/scripts"
  cp "$source/scripts/check.sh" "$source/scripts/sources.sh" "$source/scripts/check-includes.py" \
    "$source/scripts/layers.txt" "$tree/scripts/"
  cp "$source/.clang-format" "$tree/"
  write "$tree" platform/time/Clock.hpp '#pragma once
#include <string>

namespace quorvel {
int now();
}  // namespace quorvel'
  write "$tree" kit/engine/Event.hpp '#pragma once
#include "platform/time/Clock.hpp"'
  write "$tree" kit/engine/Event.cpp '#include "kit/engine/Event.hpp"

#include "kit/engine/Name.hpp"'
  write "$tree" kit/engine/Name.hpp '#pragma once
#include <string>'
  write "$tree" app/model/Model.cpp '#include <QObject>

#include "kit/engine/Event.hpp"'
  if [ -n "${2:-}" ]; then write "$tree" "$2" "$3"; fi
  git -C "$tree" init -q
}
write() { mkdir -p "$(dirname "$1/$2")"; printf '%s\n' "$3" >"$1/$2"; }

# expect <case> <pass|fail> <words the message holds> [file text]
expect() {
  local name=$1 outcome=$2 words=$3
  shift 3
  plant "$name" "$@"
  local status=0 message
  message=$(cd "$work/$name" && bash scripts/check.sh 2>&1) || status=$?
  if [ "$outcome" = pass ] && [ "$status" != 0 ]; then
    echo "FAIL $name: the check failed: $message"; failures=$((failures + 1)); return
  fi
  if [ "$outcome" = fail ] && [ "$status" = 0 ]; then
    echo "FAIL $name: the check passed"; failures=$((failures + 1)); return
  fi
  for word in $words; do
    if ! grep -q -F -- "$word" <<<"$message"; then
      echo "FAIL $name: the message lacks '$word': $message"; failures=$((failures + 1)); return
    fi
  done
  echo "ok   $name"
}

expect sound pass ""
expect badly-formatted fail "kit/engine/Bad.cpp:3 scripts/format.sh" kit/engine/Bad.cpp '#include "kit/engine/Bad.hpp"

int twice(int x) {   return 2*x; }'
expect kit-includes-app fail "kit/engine/Up.cpp:2 app/model/Model.hpp layers.txt kit/engine/" kit/engine/Up.cpp '#include <string>
#include "app/model/Model.hpp"'
expect platform-includes-kit fail "platform/time/Late.cpp:1 kit/engine/Event.hpp" platform/time/Late.cpp \
  '#include "kit/engine/Event.hpp"'
expect helper-includes-qt fail "hook/Post.cpp:1 <QString> no Qt" hook/Post.cpp '#include <QString>'
expect helper-includes-views fail "hook/Post.cpp:1 kit/visuals/views/Face.hpp" hook/Post.cpp \
  '#include "kit/visuals/views/Face.hpp"'
expect units-include-each-other fail "kit/engine/Event -> kit/engine/Name -> kit/engine/Event" kit/engine/Name.cpp \
  '#include "kit/engine/Name.hpp"

#include "kit/engine/Event.hpp"'
expect asio-straight fail "app/intake/Server.cpp:1 app/intake/Asio.hpp" app/intake/Server.cpp '#include <asio.hpp>'
# The app's rooms: the model knows no window, only the assembly (and what the device shows of
# the model) knows AppModel, a part of the model knows no other, a feature below it no Qt.
expect model-includes-window fail "app/model/Look.cpp:1 app/windows/device/DeviceContent.hpp app/model/" \
  app/model/Look.cpp '#include "app/windows/device/DeviceContent.hpp"'
expect window-includes-model fail "app/windows/finished/List.cpp:1 app/model/AppModel.hpp" \
  app/windows/finished/List.cpp '#include "app/model/AppModel.hpp"'
expect device-display-reads-model pass "" app/windows/device/ModelDeviceDisplay.cpp '#include "app/model/AppModel.hpp"'
expect part-includes-part fail "app/model/sessions/Part.cpp:1 app/model/device/DevicePart.hpp" \
  app/model/sessions/Part.cpp '#include "app/model/device/DevicePart.hpp"'
expect feature-includes-qt fail "app/stores/Store.cpp:1 <QString> no Qt" app/stores/Store.cpp '#include <QString>'
expect folder-without-rule fail "tests/tools/Thing.cpp layers.txt" tests/tools/Thing.cpp '#include <string>'
# A test may include anything of the layer it tests and the tests' support, nothing above.
expect test-of-its-layer pass "" tests/kit/EventTests.cpp '#include "kit/engine/Event.hpp"
#include "tests/support/Home.hpp"'
expect test-above-its-layer fail "tests/kit/UpTests.cpp:1" tests/kit/UpTests.cpp '#include "app/model/Model.hpp"'

# The real tree's includes hold (its format is checked by CI's own run of check.sh).
if ! (cd "$source" && bash scripts/sources.sh | python3 scripts/check-includes.py scripts/layers.txt); then
  echo "FAIL the tree itself breaks a layer rule (above)"; failures=$((failures + 1))
fi

[ "$failures" = 0 ] || { echo "check-test: $failures case(s) failed"; exit 1; }
