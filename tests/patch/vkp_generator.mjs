// Patch lines over every construct of the format, valid and broken, from a seed: the same seed
// gives the same lines. A record is one or more physical lines meant as one thing (a data line
// and its continuations or its comment across lines, a corrector, a directive, a comment); each
// carries the names of the constructs it holds, so that disagreements can be told by construct.
// Text is a string of byte values (0..255), as the file holds it in Windows-1251.

// mulberry32: small, fast and the same everywhere.
export function random(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const r = {
    next,
    int: (n) => Math.floor(next() * n),
    range: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    chance: (p) => next() < p,
    pick: (list) => list[Math.floor(next() * list.length)],
    // One of [weight, value] pairs.
    weighted: (pairs) => {
      let total = 0;
      for (let i = 0; i < pairs.length; i++) total += pairs[i][0];
      let at = next() * total;
      for (let i = 0; i < pairs.length; i++) {
        if ((at -= pairs[i][0]) < 0) return pairs[i][1];
      }
      return pairs[pairs.length - 1][1];
    },
  };
  return r;
}

const HEX = '0123456789ABCDEF';
const HEX_LOWER = '0123456789abcdef';
const PLACEHOLDERS = ['XX', 'xx', 'YY', 'ZZ', 'HH', 'nn', 'NN', 'MS', 'ML', '??'];
const PRAGMAS = [
  'old_equal_ff',
  'undo',
  'warn_no_old_on_apply',
  'warn_if_new_exist_on_apply',
  'warn_if_old_exist_on_undo',
];
// 0x98 has no character in Windows-1251; 0x1A and a lone CR are the program's own text-line
// rules, where the two readers differ on purpose.
// Characters a comment or a line not understood may hold beside letters and digits.
const COMMENT_MARKS = ['"', "'", '\\', ':', ';', '#', '+', '-', ','];
const CONTROLS = [0x01, 0x07, 0x0b, 0x0c, 0x1b, 0x7f].map((c) => String.fromCharCode(c));
const LETTERS_1251 = [...Array(0x40).keys()].map((i) => String.fromCharCode(0xc0 + i));

// A record being put together: its lines and the constructs it holds.
class Record {
  constructor() {
    this.lines = [''];
    this.tags = new Set();
  }
  put(text, tag) {
    this.lines[this.lines.length - 1] += text;
    if (tag) this.tags.add(tag);
    return this;
  }
  // A line end within the record, after `before` (a continuation's backslash, say).
  newline(before = '') {
    this.lines[this.lines.length - 1] += before;
    this.lines.push('');
    return this;
  }
}

export class Generator {
  constructor(seed) {
    this.r = random(seed);
  }

  hexDigits(n, { lower = this.r.chance(0.2) } = {}) {
    const digits = lower ? HEX_LOWER : HEX;
    let s = '';
    for (let i = 0; i < n; i++) s += digits[this.r.int(16)];
    return s;
  }

  blanks(min = 1) {
    const n = this.r.weighted([
      [8, min],
      [2, min + 1],
      [1, min + this.r.range(1, 4)],
    ]);
    let s = '';
    for (let i = 0; i < n; i++) s += this.r.chance(0.85) ? ' ' : '\t';
    return s;
  }

  commentText() {
    const r = this.r;
    const n = r.weighted([
      [3, r.range(0, 6)],
      [3, r.range(6, 30)],
      [1, r.range(30, 80)],
    ]);
    let s = '';
    for (let i = 0; i < n; i++) {
      const at = r.next();
      if (at < 0.7) s += String.fromCharCode(0x20 + Math.floor(r.next() * 95));
      else if (at < 0.84) s += LETTERS_1251[r.int(LETTERS_1251.length)];
      else if (at < 0.91) s += ' ';
      else if (at < 0.94) s += '\t';
      else if (at < 0.97) s += COMMENT_MARKS[r.int(COMMENT_MARKS.length)];
      else s += CONTROLS[r.int(CONTROLS.length)];
    }
    // A comment of one line never ends the record in a backslash: that is a continuation's.
    return s.replace(/\\+$/, '');
  }

  // Text free of the comment marks, for a block comment's inside.
  blockText() {
    return this.commentText().replace(/\*\//g, '* /').replace(/\/\*/g, '/ *');
  }

  // A comment that ends the line: `;`, `//`, `#` or a block comment, which may run on to later
  // lines.
  putLineEndComment(rec) {
    const r = this.r;
    const kind = r.weighted([
      [4, ';'],
      [3, '//'],
      [1, '#'],
      [2, '/*'],
      [1, '/*\n'],
    ]);
    if (kind === '/*') return rec.put(`/*${this.blockText()}*/`, 'comment:block-after');
    if (kind === '/*\n') {
      rec.put(`/*${this.blockText()}`, 'comment:block-across');
      const lines = r.range(1, 3);
      for (let i = 0; i < lines; i++) rec.newline().put(this.blockText());
      return rec.put(r.chance(0.8) ? '*/' : '*/' + this.blanks(0) + this.r.pick(['', '; c']));
    }
    if (kind === '#') return rec.put('#' + this.commentText(), 'comment:hash-after');
    return rec.put(kind + this.commentText(), `comment:${kind}-after`);
  }

  // Blanks, or now and then a block comment, between two parts of a line.
  gap(rec, where, min = 1) {
    if (this.r.chance(0.04)) {
      return rec.put(
        this.blanks(0) + `/*${this.blockText()}*/` + this.blanks(0),
        `comment:block-${where}`,
      );
    }
    return rec.put(this.blanks(min));
  }

  // A string of Windows-1251 bytes in "…" or UTF-16 characters in '…', with escapes.
  stringItem(rec) {
    const r = this.r;
    const quote = r.chance(0.75) ? '"' : "'";
    const kind = quote === '"' ? 'string:dq' : 'string:sq';
    let s = quote;
    const n = r.weighted([
      [1, 0],
      [6, r.range(1, 6)],
      [2, r.range(6, 20)],
    ]);
    for (let i = 0; i < n; i++) {
      const c = r.weighted([
        [12, 'plain'],
        [3, 'letter'],
        [4, 'escape'],
        [1, 'hex'],
        [1, 'unicode'],
        [1, 'octal'],
        [0.6, 'bad'],
        [0.3, 'comment-mark'],
        [0.3, 'continue'],
      ]);
      if (c === 'plain') {
        let ch = String.fromCharCode(r.range(0x20, 0x7e));
        if (ch === quote || ch === '\\') ch = 'a';
        // A '/' or '*' next to another makes a comment mark, which has a case of its own.
        if ((ch === '/' || ch === '*') && /[/*]$/.test(s)) ch = 'b';
        s += ch;
      } else if (c === 'letter') {
        s += r.pick(LETTERS_1251);
      } else if (c === 'escape') {
        const e = r.pick(['a', 'b', 't', 'r', 'n', 'v', 'f', 'e', '\\', '/', '*', '"', "'", '`', ' ']);
        s += '\\' + e;
        rec.tags.add(`${kind}:escape`);
      } else if (c === 'hex') {
        // Below 0x7F in "…"; any in '…'; now and then out of range or short.
        const v = r.weighted([
          [4, r.range(0, 0x7e)],
          [1, r.range(0x7f, 0xff)],
        ]);
        const hex = v.toString(16).padStart(2, '0');
        const digits = r.chance(0.9) ? 2 : r.pick([0, 1, 3]);
        s += '\\x' + (digits === 3 ? hex + 'A' : hex.slice(0, digits));
        rec.tags.add(`${kind}:escape-x`);
      } else if (c === 'unicode') {
        const digits = r.chance(0.9) ? 4 : r.range(0, 5);
        s += '\\u' + this.hexDigits(digits);
        rec.tags.add(`${kind}:escape-u`);
      } else if (c === 'octal') {
        const v = r.weighted([
          [4, r.range(0, 0xff)],
          [1, r.range(0x100, 0x1ff)],
        ]);
        s += '\\' + v.toString(8).slice(0, r.range(1, 3));
        rec.tags.add(`${kind}:escape-octal`);
      } else if (c === 'bad') {
        s += '\\' + r.pick(['q', 'z', 'X', 'c', 'd', 'k', 'o', 'p']);
        rec.tags.add(`${kind}:escape-bad`);
      } else if (c === 'comment-mark') {
        s += r.pick(['/*', '*/', '//', '/\\*', '\\/\\/', '\\/*']);
        rec.tags.add(`${kind}:comment-mark`);
      } else {
        rec.put(s).newline('\\');
        s = '';
        rec.tags.add(`${kind}:continued`);
      }
    }
    if (r.chance(0.01)) {
      rec.tags.add(`${kind}:unclosed`);
      return rec.put(s);
    }
    return rec.put(s + quote, kind);
  }

  // One item of a group: a hex run, 0x, 0i, 0n, a string or a placeholder.
  item(rec, bytes) {
    const r = this.r;
    const kind = r.weighted([
      [30, 'hex'],
      [6, '0x'],
      [5, '0i'],
      [3, '0n'],
      [4, 'string'],
      [1.2, 'placeholder'],
      [0.3, 'empty'],
    ]);
    if (kind === 'hex') {
      let n = bytes * 2;
      if (r.chance(0.02)) {
        n += r.chance(0.5) ? 1 : -1;
        rec.tags.add('hex:odd');
      }
      return rec.put(this.hexDigits(Math.max(n, 1)), 'hex');
    }
    if (kind === '0x') {
      const digits = r.weighted([
        [9, r.range(1, 8)],
        [1, r.range(9, 10)],
        [0.3, 0],
      ]);
      rec.tags.add(`0x:${digits}`);
      const prefix = r.chance(0.9) ? '0x' : '0X';
      return rec.put(prefix + this.hexDigits(digits));
    }
    if (kind === '0i') {
      const sign = r.weighted([
        [6, ''],
        [3, '-'],
        [1, '+'],
      ]);
      const digits = r.weighted([
        [6, r.pick([1, 2, 3, 5, 8, 10, 13, 15, 17, 20])],
        [1, r.range(0, 22)],
      ]);
      let s = '';
      for (let i = 0; i < digits; i++) {
        s += String.fromCharCode(0x30 + (r.chance(0.3) ? r.pick([0, 1, 2, 9]) : r.int(10)));
      }
      rec.tags.add(`0i:${sign || 'unsigned'}:${digits}`);
      return rec.put('0' + (r.chance(0.9) ? 'i' : 'I') + sign + s);
    }
    if (kind === '0n') {
      const digits = r.weighted([
        [9, r.range(1, 32)],
        [0.5, r.range(33, 34)],
        [0.3, 0],
      ]);
      let s = '';
      for (let i = 0; i < digits; i++) s += r.chance(0.5) ? '1' : '0';
      rec.tags.add(`0n:${digits > 32 ? 'wide' : digits === 0 ? 'empty' : 'ok'}`);
      return rec.put('0' + (r.chance(0.9) ? 'n' : 'N') + s);
    }
    if (kind === 'string') return this.stringItem(rec);
    if (kind === 'placeholder') {
      const p = r.weighted([
        [5, 'hex'],
        [2, '0i'],
        [1, 'odd'],
      ]);
      if (p === '0i') {
        const n = r.pick([1, 2, 3, 5]);
        let s = '';
        for (let i = 0; i < n; i++) s += r.pick(['x', 'y', 'z', '?', '1']);
        return rec.put('0i' + s, 'placeholder:0i');
      }
      if (p === 'odd') return rec.put(r.pick(['X', 'Xx', 'xX', 'AX', 'XXX', '?', 'Z']), 'placeholder:bad');
      let s = '';
      for (let i = 0; i < Math.max(1, bytes); i++) {
        s += r.chance(0.6) ? r.pick(PLACEHOLDERS) : this.hexDigits(2);
      }
      return rec.put(s, 'placeholder:hex');
    }
    return rec.put('', 'item:empty');
  }

  // A group: items joined by commas or side by side, `bytes` long when its items are hex.
  group(rec, bytes) {
    const r = this.r;
    const items = r.weighted([
      [10, 1],
      [3, 2],
      [1, r.range(3, 5)],
    ]);
    const share = Math.max(1, Math.round(bytes / items));
    for (let i = 0; i < items; i++) {
      if (i > 0) {
        const join = r.weighted([
          [6, ','],
          [3, ''],
          [1.5, ', '],
          [0.5, ',\t'],
          [0.3, ' ,'],
          [0.2, ',,'],
          [0.3, ',\\\n'],
        ]);
        if (join === ',\\\n') {
          rec.put(',').newline('\\');
          rec.tags.add('continuation:after-comma');
        } else {
          rec.put(join, `join:${JSON.stringify(join)}`);
        }
      }
      this.item(rec, share);
    }
    if (r.chance(0.01)) rec.put(',', 'join:trailing-comma');
  }

  // Between the groups: blanks, a continuation, or a block comment.
  groupGap(rec) {
    const r = this.r;
    const kind = r.weighted([
      [40, 'blank'],
      [1, 'continue'],
      [0.3, 'continue-blank'],
      [0.2, 'continue-start'],
    ]);
    if (kind === 'continue') return rec.put(r.chance(0.5) ? ' ' : '').newline('\\').put(this.blanks(0), 'continuation');
    if (kind === 'continue-blank') return rec.put(' ').newline('\\ ').put('', 'continuation:blank-after');
    if (kind === 'continue-start') return rec.newline('\\').put(this.blanks(1), 'continuation:at-line-start');
    return this.gap(rec, 'between-groups');
  }

  address(rec) {
    const r = this.r;
    const digits = r.weighted([
      [10, 8],
      [4, r.range(1, 7)],
      [1, r.range(9, 10)],
      [0.2, 0],
    ]);
    let a = this.hexDigits(digits);
    if (digits > 8) {
      // Leading zeros keep it within 32 bits half the time.
      if (r.chance(0.5)) a = '0'.repeat(digits - 8) + a.slice(digits - 8);
      rec.tags.add('address:more-than-8-digits');
    }
    const prefix = r.weighted([
      [8, ''],
      [2, '0x'],
      [0.3, '0X'],
    ]);
    if (prefix) rec.tags.add('address:0x');
    return rec.put(prefix + a);
  }

  dataRecord(rec) {
    const r = this.r;
    if (r.chance(0.1)) rec.put(this.blanks(1), 'data:leading-blanks');
    if (r.chance(0.02)) rec.put(`/*${this.blockText()}*/` + this.blanks(0), 'comment:block-before');
    this.address(rec);
    const colon = r.weighted([
      [100, ':'],
      [1, ' :'],
      [0.5, '::'],
      [0.5, ''],
    ]);
    rec.put(colon, colon === ':' ? '' : `data:colon:${JSON.stringify(colon)}`);
    const groups = r.weighted([
      [12, 2],
      [6, 1],
      [0.4, 3],
      [0.3, 0],
    ]);
    rec.tags.add(`data:groups:${groups}`);
    if (r.chance(0.05)) rec.put('', 'data:no-blank-after-colon');
    else this.gap(rec, 'after-colon');
    const bytes = r.weighted([
      [8, r.range(1, 4)],
      [2, r.range(5, 16)],
      [0.3, r.range(17, 64)],
    ]);
    for (let g = 0; g < groups; g++) {
      if (g > 0) this.groupGap(rec);
      let n = bytes;
      // OLD longer or shorter than NEW now and then.
      if (groups >= 2 && g === 0 && r.chance(0.05)) {
        n = Math.max(1, bytes + (r.chance(0.6) ? r.range(1, 3) : -r.range(1, 3)));
        rec.tags.add(n > bytes ? 'data:old-longer' : 'data:old-shorter');
      }
      this.group(rec, n);
    }
    if (r.chance(0.15)) rec.put(this.blanks(1));
    if (r.chance(0.25)) {
      if (!/[ \t]$/.test(rec.lines[rec.lines.length - 1]) && r.chance(0.7)) rec.put(' ');
      this.putLineEndComment(rec);
    }
    if (r.chance(0.003)) rec.put(' \\', 'continuation:into-next-record');
  }

  correctorRecord(rec) {
    const r = this.r;
    const sign = r.chance(0.75) ? '+' : '-';
    const shape = r.weighted([
      [20, 'ok'],
      [1, 'bad'],
    ]);
    if (shape === 'bad') {
      rec.put(r.pick(['+', '-', '+0x', '+ 10', '+10 20', '+g', '++1', '+0x0x1']), 'corrector:bad');
      return;
    }
    const digits = r.weighted([
      [8, r.range(1, 8)],
      [1, r.range(9, 10)],
    ]);
    let v = this.hexDigits(digits);
    if (digits > 8 && r.chance(0.5)) v = '0'.repeat(digits - 8) + v.slice(digits - 8);
    const prefix = r.weighted([
      [7, ''],
      [3, '0x'],
      [0.3, '0X'],
    ]);
    rec.put(sign + prefix + v, `corrector:${sign}${prefix ? '0x' : ''}${digits > 8 ? ':wide' : ''}`);
    if (r.chance(0.2)) {
      rec.put(this.blanks(1));
      this.putLineEndComment(rec);
    }
  }

  pragmaRecord(rec) {
    const r = this.r;
    if (r.chance(0.05)) rec.put(this.blanks(1), 'pragma:leading-blanks');
    if (r.chance(0.02)) rec.put('/* c */ ', 'pragma:after-block-comment');
    const word = r.weighted([
      [20, '#pragma'],
      [0.5, '#PRAGMA'],
      [0.5, '#pragmaX'],
    ]);
    const action = r.weighted([
      [10, r.pick(['enable', 'disable'])],
      [0.5, r.pick(['ENABLE', 'Enable', 'enabled', 'on', ''])],
    ]);
    const name = r.weighted([
      [10, r.pick(PRAGMAS)],
      [0.7, r.pick(['OLD_EQUAL_FF', 'old_equal', 'foo', 'undo2', ''])],
    ]);
    rec.put(word, `pragma:${word}`);
    if (action) rec.put(this.blanks(1) + action, `pragma:${action}`);
    if (name) rec.put(this.blanks(1) + name, `pragma:name:${name}`);
    if (r.chance(0.03)) rec.put(' extra', 'pragma:extra-word');
    if (r.chance(0.15)) {
      rec.put(this.blanks(1));
      this.putLineEndComment(rec);
    }
  }

  commentRecord(rec) {
    const r = this.r;
    const kind = r.weighted([
      [5, ';'],
      [4, '//'],
      [2, '#'],
      [2, '/**/'],
      [2, '/*\n'],
      [0.2, '*/'],
      [0.1, '/*open'],
    ]);
    if (r.chance(0.1)) rec.put(this.blanks(1));
    if (kind === '/**/') return rec.put(`/*${this.blockText()}*/`, 'comment:block-alone');
    if (kind === '/*\n') {
      rec.put(`/*${this.blockText()}`, 'comment:block-lines');
      const lines = r.range(1, 4);
      for (let i = 0; i < lines; i++) rec.newline().put(this.blockText());
      return rec.put('*/');
    }
    if (kind === '*/') return rec.put('*/', 'comment:end-alone');
    if (kind === '/*open') return rec.put('/*' + this.blockText(), 'comment:never-closed');
    if (kind === '#') {
      // Not "#pragma", which is a directive of its own.
      return rec.put('#' + this.commentText().replace(/^\s*pragma/i, 'x'), 'comment:hash');
    }
    return rec.put(kind + this.commentText(), `comment:${kind}`);
  }

  garbageRecord(rec) {
    const r = this.r;
    const kind = r.pick([
      () => rec.put(this.commentText().replace(/^[;#/]+/, 'x'), 'garbage:text'),
      () => rec.put(this.hexDigits(8) + ' ' + this.hexDigits(2), 'garbage:no-colon'),
      () => rec.put(':' + this.hexDigits(2), 'garbage:no-address'),
      () => rec.put('XX: 01', 'garbage:placeholder-address'),
      () => rec.put(this.hexDigits(4) + ': ', 'data:empty-record'),
      () => rec.put(this.hexDigits(4) + ': ;c', 'data:empty-record-comment'),
    ]);
    kind();
  }

  record() {
    const rec = new Record();
    const kind = this.r.weighted([
      [60, 'data'],
      [4, 'corrector'],
      [4, 'pragma'],
      [12, 'comment'],
      [8, 'empty'],
      [2, 'garbage'],
    ]);
    if (kind === 'data') this.dataRecord(rec);
    else if (kind === 'corrector') this.correctorRecord(rec);
    else if (kind === 'pragma') this.pragmaRecord(rec);
    else if (kind === 'comment') this.commentRecord(rec);
    else if (kind === 'garbage') this.garbageRecord(rec);
    else rec.put(this.r.chance(0.7) ? '' : this.blanks(1), 'empty');
    if (rec.tags.size === 0) rec.tags.add(kind);
    return rec;
  }

  // A patch of records up to about `budget` lines: its text, and of each record its first and
  // last line.
  patch(budget) {
    const crlf = this.r.chance(0.5);
    const spans = [];
    const lines = [];
    while (lines.length < budget) {
      const rec = this.record();
      // A backslash that ends the record may join the next one to it.
      const joined = rec.lines[rec.lines.length - 1].endsWith('\\');
      spans.push({ first: lines.length + 1, last: lines.length + rec.lines.length, tags: [...rec.tags], joined });
      lines.push(...rec.lines);
    }
    const end = crlf ? '\r\n' : '\n';
    const text = lines.join(end) + (this.r.chance(0.9) ? end : '');
    return { text, spans, lines: lines.length };
  }
}
