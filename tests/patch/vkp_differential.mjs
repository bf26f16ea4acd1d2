// The differential test: generated patch lines read by the community's parser and by
// `sheafwright-cli --writes --json`, and their readings compared record by record: the writes
// (line, address, old, new) and the records rejected, placeholders apart from the rest.
//
// The only differences allowed: the address past 2^32, which the reference gives as it is and
// the program modulo 2^32, as the flasher takes it; and the program's own text-line rules (a CR
// not followed by LF dropped, 0x1A ending the file), which the generator never writes. Beside
// them, faults of the reference the program does not share: its reading after a record it
// rejects, which is its error recovery's, so that a generated patch is compared up to that
// record (a kept case, written to read on past its errors, throughout); a string
// left open at its line's end, which it reads on across lines to whatever quote comes next, so
// that a patch is compared up to the record the program finds it in; and an \x or \u escape
// without its two or four hexadecimal digits, which it writes as a guess.
//
//   node vkp_differential.mjs --cli PROGRAM --module FOLDER --work FOLDER
//        [--seed N] [--lines N] [--cases FILE] [--survey]
//
// --module: where the reference is installed (its node_modules). --work: a folder of the
// build's own, emptied and filled with the generated patches. --cases: kept cases, a JSON text
// a line ({"why": ..., "text": ...}), each read as a patch of its own. --survey: go on past the
// first disagreements and count them by construct.
//
// Exit status: 0 when both read everything alike, 1 on a disagreement, 77 (skipped) when the
// reference is not installed, 2 when the test itself cannot run.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { Generator } from './vkp_generator.mjs';

const SKIP = 77;
const SHOWN = 5;
// Patches of few lines, as each is compared up to the first record the reference rejects: its
// reading after an error is its recovery's, not the format's (it passes over lines without a
// word, or reads a line continued from a rejected one as a line of its own). The figure of the
// records not compared is printed.
const LINES = { min: 1, max: 3 };
const BATCH_PATCHES = 5000;

function options() {
  const args = process.argv.slice(2);
  const o = { seed: 1, lines: 1_000_000, survey: false };
  for (let i = 0; i < args.length; i++) {
    const key = args[i].replace(/^--/, '');
    if (key === 'survey') o.survey = true;
    else o[key] = args[++i];
  }
  o.seed = Number(o.seed);
  o.lines = Number(o.lines);
  for (const need of ['cli', 'module', 'work']) {
    if (!o[need]) {
      console.error(`vkp_differential: --${need} is missing`);
      process.exit(2);
    }
  }
  return o;
}

async function loadReference(folder) {
  const root = path.join(folder, 'node_modules', '@sie-js', 'vkp');
  const manifest = path.join(root, 'package.json');
  if (!fs.existsSync(manifest)) {
    console.log(`SKIPPED: the community's parser is not installed in ${folder} (scripts/install-deps installs it where npm can reach its registry)`);
    process.exit(SKIP);
  }
  const { main, version } = JSON.parse(fs.readFileSync(manifest, 'utf8'));
  const reference = await import(pathToFileURL(path.join(root, main)).href);
  return { ...reference, version };
}

const hex = (buffer) => buffer.toString('hex').toUpperCase();
const PLACEHOLDER_ERROR = /^Found placeholder/;

// Units of records read together: a record whose last line ends in a backslash may join the
// next one, and either reader may then place what it finds in either.
function units(spans, lineCount) {
  const unitOf = new Int32Array(lineCount + 2).fill(-1);
  const list = [];
  for (const span of spans) {
    const last = list[list.length - 1];
    if (last && last.joined) {
      last.last = span.last;
      last.tags.push(...span.tags);
      last.joined = span.joined;
    } else {
      list.push({ first: span.first, last: span.last, tags: [...span.tags], joined: span.joined });
    }
  }
  list.forEach((u, i) => {
    for (let l = u.first; l <= u.last; l++) unitOf[l] = i;
  });
  // Past the last line: what a reader places after the text's end.
  unitOf[lineCount + 1] = list.length - 1;
  return { list, unitOf };
}

// A reading of each unit: whether it is rejected ("template" where only placeholders are
// wrong, "rejected" otherwise, null when not) and its writes, when not rejected.
function emptyReadings(count) {
  return Array.from({ length: count }, () => ({ rejected: null, writes: [], problems: [] }));
}

function reject(reading, kind, problem) {
  if (reading.rejected !== 'rejected') reading.rejected = kind;
  if (problem) reading.problems.push(problem);
}

function unitAt(unitOf, line) {
  return unitOf[Math.min(Math.max(line, 1), unitOf.length - 1)];
}

// The reference places an empty record that ends the text without a line end at 1:1: where
// the first line is no empty record, that error is the last line's.
const EMPTY_RECORD_ERROR = /^Empty patch data record/;
const EMPTY_RECORD = /^[ \t]*(0x)?[0-9a-f]+:[ \t]*(;.*|\/\/.*)?\r?$/i;
function errorLine(error, bytes, unitOf) {
  const { line, column } = error.loc;
  if (line !== 1 || column !== 1 || !EMPTY_RECORD_ERROR.test(error.message)) return line;
  const first = bytes.toString('latin1').split('\n', 1)[0];
  return EMPTY_RECORD.test(first) ? line : unitOf.length - 1;
}

// The program reads a last line without its line end as a line (its text-line rules, as the
// merge ends every line it copies): the reference is given the text so.
function asLines(bytes) {
  return bytes.length === 0 || bytes[bytes.length - 1] === 0x0a ? bytes : Buffer.concat([bytes, Buffer.from('\n')]);
}

function referenceReading(reference, bytes, unitOf, count) {
  const readings = emptyReadings(count);
  let parsed;
  try {
    parsed = reference.vkpParse(reference.vkpNormalize(asLines(bytes)), { allowEmptyOldData: true });
  } catch (error) {
    return { thrown: String(error.message).split('\n')[0] };
  }
  for (const error of parsed.errors) {
    reject(readings[unitAt(unitOf, errorLine(error, bytes, unitOf))], PLACEHOLDER_ERROR.test(error.message) ? 'template' : 'rejected');
  }
  for (const w of parsed.writes) {
    // A write of no bytes (of an empty string) writes nothing: the program lists none.
    if (w.new.length === 0) continue;
    const reading = readings[unitAt(unitOf, w.loc.line)];
    // The flasher's addresses are 32-bit: the reference's sum past 2^32, or below 0, wraps.
    const address = ((w.addr % 2 ** 32) + 2 ** 32) % 2 ** 32;
    // And bytes that then run past 0xFFFFFFFF are the program's malformed line.
    if (address + Math.max(w.new.length, w.old ? w.old.length : 0) > 2 ** 32) reject(reading, 'rejected');
    reading.writes.push({ line: w.loc.line, address, old: w.old ? hex(w.old) : null, new: hex(w.new) });
  }
  for (const r of readings) if (r.rejected) r.writes = [];
  return { readings };
}

function ourReadings(document, names, unitsOf) {
  const byPatch = new Map(names.map((name, i) => [name, emptyReadings(unitsOf[i].list.length)]));
  const index = new Map(names.map((name, i) => [name, i]));
  for (const f of document.findings) {
    const i = index.get(f.at.patch);
    reject(byPatch.get(f.at.patch)[unitAt(unitsOf[i].unitOf, f.at.line)], f.kind === 'template' ? 'template' : 'rejected', f.problem);
  }
  for (const w of document.writes) {
    const i = index.get(w.patch);
    byPatch.get(w.patch)[unitAt(unitsOf[i].unitOf, w.line)].writes.push({ line: w.line, address: w.address, old: w.old, new: w.new });
  }
  for (const readings of byPatch.values()) for (const r of readings) if (r.rejected) r.writes = [];
  return byPatch;
}

const same = (a, b) => a.rejected === b.rejected && JSON.stringify(a.writes) === JSON.stringify(b.writes);

// The program's words for the lines whose strings the reference reads on past the line's end.
const OPEN_STRING = ['a string not closed on its line', `a " in a '...' string without \\ (write \\")`];
const opensString = (mine) => mine.problems.some((p) => OPEN_STRING.includes(p));

// Whether the reference wrote for a record with no line end in its bytes ("0A" at a byte's place).
const writesWithinLines = (theirs) =>
  theirs.rejected === null && theirs.writes.length > 0 && theirs.writes.every((w) => !/^(..)*0A/.test(w.new));

// An \x or \u not followed by its hexadecimal digits, which the reference takes all the same.
const SHORT_ESCAPE = /\\(?:x(?![0-9a-f]{2})|u(?![0-9a-f]{4}))/i;
const UNKNOWN_ESCAPE = 'an unknown escape in a string';
function shortEscape(theirs, mine, text) {
  return theirs.rejected !== 'rejected' && mine.problems.includes(UNKNOWN_ESCAPE) && SHORT_ESCAPE.test(text);
}

// The one difference of meaning the program keeps: a line with a placeholder in its old bytes
// only is a template to it, as the format says of any placeholder, while the reference checks
// only the new bytes and reads the placeholder's byte as 00.
function placeholderInOldOnly(theirs, mine) {
  return mine.rejected === 'template' && theirs.rejected === null;
}

function shown(reading) {
  if (reading.rejected) return reading.rejected;
  if (reading.writes.length === 0) return 'nothing written';
  return reading.writes
    .map((w) => `${w.line}: ${w.address.toString(16).toUpperCase().padStart(8, '0')}: ${w.old ?? '-'} ${w.new}`)
    .join('; ');
}

// Runs the program on the patches of `folder` and returns its document.
function runProgram(cli, folder) {
  const run = spawnSync(cli, ['--writes', '--json', '--', folder], { maxBuffer: 1 << 30 });
  if (run.error || (run.status !== 0 && run.status !== 3)) {
    console.error(`vkp_differential: ${cli} ended with ${run.error ?? run.status}: ${run.stderr}`);
    process.exit(2);
  }
  return JSON.parse(run.stdout.toString('utf8'));
}

class Comparison {
  constructor(reference, o) {
    this.reference = reference;
    this.o = o;
    this.lines = 0;
    this.disagreements = 0;
    this.records = 0;
    this.notCompared = 0;
    this.shortEscapes = 0;
    this.byTag = new Map();
  }

  // Compares one batch: patches of text and record spans, written to the work folder.
  batch(patches) {
    const folder = this.o.work;
    fs.rmSync(folder, { recursive: true, force: true });
    fs.mkdirSync(folder, { recursive: true });
    const names = patches.map((_, i) => `p${String(i).padStart(6, '0')}.vkp`);
    const unitsOf = [];
    patches.forEach((p, i) => {
      const bytes = Buffer.from(p.text, 'latin1');
      fs.writeFileSync(path.join(folder, names[i]), bytes);
      p.bytes = bytes;
      unitsOf.push(units(p.spans, p.lines));
      this.lines += p.lines;
    });
    const document = runProgram(this.o.cli, folder);
    const ours = ourReadings(document, names, unitsOf);
    // The program lists at most 100 lines not read of each kind a patch: more would go unseen.
    const listed = document.findings.length;
    const counted = document.summary.malformed + document.summary.not_understood + document.summary.templates;
    if (listed !== counted) {
      console.error(`vkp_differential: the program listed ${listed} of ${counted} lines not read; make patches smaller`);
      process.exit(2);
    }
    patches.forEach((p, i) => {
      const { list, unitOf } = unitsOf[i];
      const theirs = referenceReading(this.reference, p.bytes, unitOf, list.length);
      if (theirs.thrown) {
        this.disagree(p, names[i], null, `the reference failed: ${theirs.thrown}`, 'whole patch');
        return;
      }
      const mine = ours.get(names[i]);
      const lines = p.text.split('\n');
      for (let k = 0; k < list.length; k++) {
        const u = list[k];
        for (const tag of u.tags) this.count(tag).seen++;
        if (opensString(mine[k])) {
          // Unless the reference read a string closed on its line, neither reading is the other's.
          if (writesWithinLines(theirs.readings[k])) this.disagree(p, names[i], u, shown(theirs.readings[k]), shown(mine[k]));
          this.notCompared += list.length - k;
          break;
        }
        if (shortEscape(theirs.readings[k], mine[k], lines.slice(u.first - 1, u.last).join('\n'))) {
          this.shortEscapes++;
        } else if (!same(theirs.readings[k], mine[k]) && !placeholderInOldOnly(theirs.readings[k], mine[k])) {
          this.disagree(p, names[i], u, shown(theirs.readings[k]), shown(mine[k]));
        }
        if (theirs.readings[k].rejected === 'rejected' && !p.kept) {
          this.notCompared += list.length - k - 1;
          break;
        }
      }
      this.records += list.length;
    });
    return this.disagreements === 0 || this.o.survey;
  }

  count(tag) {
    let c = this.byTag.get(tag);
    if (!c) this.byTag.set(tag, (c = { seen: 0, differ: 0, example: null }));
    return c;
  }

  disagree(patch, name, unit, reference, program) {
    this.disagreements++;
    const text = unit
      ? patch.text.split(/\r?\n/).slice(unit.first - 1, unit.last).join('\n')
      : patch.text;
    const example = { name, line: unit ? unit.first : 1, text, reference, program };
    for (const tag of unit ? unit.tags : ['whole patch']) {
      const c = this.count(tag);
      c.differ++;
      c.example ??= example;
    }
    if (this.disagreements > SHOWN) return;
    console.log(`disagreement in ${name}:${example.line}: ${JSON.stringify(text)}`);
    console.log(`  reference: ${reference}`);
    console.log(`  program:   ${program}`);
  }

  survey() {
    const rows = [...this.byTag.entries()].filter(([, c]) => c.differ > 0);
    rows.sort((a, b) => b[1].differ / b[1].seen - a[1].differ / a[1].seen);
    console.log('\nconstruct: records differing / records holding it; an example');
    for (const [tag, c] of rows) {
      const e = c.example;
      console.log(`${tag}: ${c.differ}/${c.seen}; ${JSON.stringify(e.text)} -> reference ${e.reference}; program ${e.program}`);
    }
  }
}

async function main() {
  const o = options();
  const reference = await loadReference(o.module);
  const comparison = new Comparison(reference, o);
  let going = true;

  if (o.cases) {
    // Each kept case a patch of its own, each line a record, joined to the next by a backslash.
    const cases = fs
      .readFileSync(o.cases, 'utf8')
      .split('\n')
      .filter((l) => l.trim())
      .map((l) => JSON.parse(l));
    const patches = cases.map((c) => {
      const lines = c.text.split('\n');
      const spans = lines.map((line, i) => ({ first: i + 1, last: i + 1, tags: [`case: ${c.why}`], joined: line.endsWith('\\') }));
      return { text: c.text, lines: lines.length, spans, kept: true };
    });
    going = comparison.batch(patches);
  }

  const generator = new Generator(o.seed);
  let generated = 0;
  while (going && generated < o.lines) {
    const patches = [];
    for (let i = 0; i < BATCH_PATCHES && generated < o.lines; i++) {
      const p = generator.patch(generator.r.range(LINES.min, LINES.max));
      generated += p.lines;
      patches.push(p);
    }
    going = comparison.batch(patches);
  }
  fs.rmSync(o.work, { recursive: true, force: true });

  if (o.survey) comparison.survey();
  const verdict = comparison.disagreements === 0 ? 'agree' : `disagree on ${comparison.disagreements} records`;
  console.log(
    `${comparison.records} records: ${comparison.notCompared} not compared after one the reference rejects or a string left open, ` +
      `${comparison.shortEscapes} rejected for a short \\x or \\u escape the reference takes`,
  );
  console.log(
    `${comparison.lines} lines (seed ${o.seed}) read by @sie-js/vkp ${reference.version} and the program: they ${verdict}`,
  );
  process.exit(comparison.disagreements === 0 ? 0 : 1);
}

await main();
