// Says where each event behind a missing or wrong row of agent-end-to-end.sh went, from what
// the throw-away home holds: the helper's captures (one per payload it read, named by its
// stamp), its log, the spool and accepted folders, and the finished list.
//   node locate-events.mjs <home> <failing runs> <server-error runs>
// For every run whose rows are not what it reported, one line per event that ends in a row:
// never sent by the agent, lost by the helper, posted (202), spooled, left in a folder, and
// whether the app applied it (the row stamped as it was) and in which order.
import fs from 'node:fs';
import path from 'node:path';

const [home, failingRuns, errorRuns] = process.argv.slice(2);
const support = path.join(home, 'Library/Application Support/Quorvel');
const logs = path.join(home, 'Library/Logs/Quorvel');
const secondsFrom1970To2001 = 978307200;

function readJson(file) {
  try { return JSON.parse(fs.readFileSync(file, 'utf8')); } catch { return undefined; }
}
function listing(folder) {
  try { return fs.readdirSync(folder).filter((name) => name.endsWith('.json')).sort(); } catch { return []; }
}
const stampOfName = (name) => Number(name.split('-')[0]);
const clockOf = (ms) => new Date(ms).toISOString().slice(11, 23);

// What the helpers read, as { ms, event, session, project, bytes }.
const captured = listing(path.join(logs, 'captures')).map((name) => {
  const record = readJson(path.join(logs, 'captures', name)) ?? {};
  const payload = record.payload ?? {};
  return { ms: stampOfName(name), event: payload.hook_event_name, session: payload.session_id,
    project: path.basename(payload.cwd ?? ''), bytes: record.input_bytes };
});
const hookLog = ['hook.log.1', 'hook.log'].flatMap((name) => {
  try { return fs.readFileSync(path.join(logs, name), 'utf8').split('\n').filter(Boolean); } catch { return []; }
});
// The capture is written before the helper gives up on an input still open: the line that
// follows it within moments, with its byte count, is its end.
const droppedLineOf = (copy) => hookLog.find((line) => {
  const after = Date.parse(line.split(' ')[0]) - copy.ms;
  return line.includes('still open') && after >= 0 && after < 500 && line.includes(`after ${copy.bytes} bytes`);
});
const droppedLines = new Set(captured.filter((copy) => copy.event).map(droppedLineOf).filter(Boolean));
// Inputs that never made a capture of their event.
const lostInput = hookLog.filter((line) => !droppedLines.has(line) &&
  /stdin wasn't|stdin was still open|while stdin was being read|before its event/.test(line));
const leftIn = (folder) => listing(path.join(support, folder)).map((name) => {
  const event = readJson(path.join(support, folder, name)) ?? {};
  return { ms: stampOfName(name), event: event.event, session: event.sessionID };
});
const spooled = leftIn('spool');
const accepted = leftIn('accepted');
// Newest first, as the app keeps it: a higher index was applied earlier.
const rows = readJson(path.join(support, 'finished.json')) ?? [];
const rowMs = (row) => (row.finishedAt + secondsFrom1970To2001) * 1000;

const expected = [];
for (let index = 1; index <= Number(failingRuns); index += 1) {
  expected.push({ project: `failing-${index}`, events: [['PostToolUseFailure', 'shell', false], ['Stop', 'claude', false]] });
}
for (let index = 1; index <= Number(errorRuns); index += 1) {
  expected.push({ project: `error-${index}`, events: [['StopFailure', 'claude', false]] });
}

const lines = [];
for (const { project, events } of expected) {
  const mine = captured.filter((each) => each.project === project);
  const sessions = [...new Set(mine.map((each) => each.session))];
  const wrong = events.some(([, chip, ok]) =>
    rows.filter((row) => row.project === project && row.chip === chip && row.ok === ok).length !== 1);
  if (!wrong) continue;
  if (sessions.length === 0) {
    lines.push(`${project}: no helper read any event of this run (the agent reported nothing, or captures are off)`);
    continue;
  }
  const applied = [];
  for (const [name, chip] of events) {
    const copies = mine.filter((each) => each.event === name);
    if (copies.length === 0) {
      const none = `no helper read one for session ${sessions.join(', ')}`;
      lines.push(lostInput.length
        ? `${project} ${name}: ${none}, and ${lostInput.length} helper(s) lost their input: ${lostInput.join(' | ')}`
        : `${project} ${name}: never sent by the agent (${none}, and none lost its input)`);
      continue;
    }
    for (const copy of copies) {
      const same = (each) => each.ms === copy.ms && each.event === name && each.session === copy.session;
      const told = hookLog.filter((line) => new RegExp(`(for|before) ${name}(:| was| |$)`).test(line));
      const dropped = droppedLineOf(copy);
      let road;
      if (dropped) road = `the helper read it whole but its input was still open at its deadline, so it dropped it: ${dropped}`;
      else if (spooled.some(same)) road = 'the helper spooled it and it is still in the spool (not drained)';
      else if (accepted.some(same)) road = 'the app accepted it (202) but it is still in accepted/ (never marked applied)';
      // The log names the event, not its session: each line of this name is quoted.
      else if (told.some((line) => line.includes('watchdog'))) road = `a helper's watchdog cut it off: ${told.join(' | ')}`;
      else if (told.length) road = `a helper spooled it and the spool was drained: ${told.join(' | ')}`;
      else road = 'the helper posted it and got 202';
      const index = rows.findIndex((row) => row.sessionID === copy.session && row.chip === chip && Math.abs(rowMs(row) - copy.ms) <= 1);
      const row = rows[index];
      const found = row ? `the app applied it: ${JSON.stringify({ ok: row.ok, title: row.title })}` : 'its row is missing';
      lines.push(`${project} ${name} stamped ${clockOf(copy.ms)}: ${road}; ${found}`);
      // The row keeps the stamp whole; the capture's name only its milliseconds.
      if (row) applied.push({ name, ms: rowMs(row), index });
    }
  }
  // Application order against the helpers' stamps.
  for (const earlier of applied) {
    for (const later of applied) {
      if (earlier.ms < later.ms && earlier.index < later.index) {
        lines.push(`${project}: ${later.name} was applied before ${earlier.name}, though stamped ${(later.ms - earlier.ms).toFixed(1)} ms after it`);
      }
    }
  }
}
console.log(lines.length ? lines.join('\n') : 'every event behind the rows is where it should be');
