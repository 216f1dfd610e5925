#!/usr/bin/env python3
"""Writes src/engine/des_sbox_circuits.h: the eight DES S-boxes as Boolean
circuits for the bitsliced decryption, together with the expansion and the
P permutation, as one round function per gate family:

  BitsliceRoundTernary  three-input lookups (vpternlog), leaves of three inputs
                        under a multiplexer tree of the other three;
  BitsliceRoundGates    AND, OR, XOR, AND-NOT: leaves of two inputs under a
                        multiplexer tree of the other four.

Every circuit is checked against the S-box table before it is written.
Run: python3 tools/gen_des_sbox_circuits.py > src/engine/des_sbox_circuits.h
"""
import itertools
import re
import sys

ROOT = __file__.rsplit('/tools/', 1)[0]
TABLES = open(ROOT + '/src/engine/des_tables.h').read()


def table(name):
    body = re.search(name + r'\[[^=]*=\s*\{(.*?)\};', TABLES, re.S).group(1)
    return [int(v) for v in re.findall(r'\d+', body)]


S = table('kS')
E = table('kE')
P = table('kP')
FULL = (1 << 64) - 1


def sbox_bit(box, out_bit, x):
    """x: 6-bit input, x0 (first expansion bit) in bit 5. out_bit 0 = MSB."""
    b = [(x >> (5 - i)) & 1 for i in range(6)]
    row = b[0] * 2 + b[5]
    col = b[1] * 8 + b[2] * 4 + b[3] * 2 + b[4]
    return (S[box * 64 + row * 16 + col] >> (3 - out_bit)) & 1


def truth(box, out_bit):
    return sum(sbox_bit(box, out_bit, x) << x for x in range(64))


# Truth table of input variable i over the 64 input combinations.
VAR = [sum(((x >> (5 - i)) & 1) << x for x in range(64)) for i in range(6)]


class Circuit:
    """Nodes with 64-bit truth tables; identical functions are built once."""

    def __init__(self):
        self.by_table = {0: 'ZERO', FULL: 'ONES'}
        self.table_of = {'ZERO': 0, 'ONES': FULL}
        for i in range(6):
            self.by_table[VAR[i]] = 'x%d' % i
            self.table_of['x%d' % i] = VAR[i]
        self.ops = []  # (name, expression)

    def add(self, t, expr_fn):
        if t in self.by_table:
            return self.by_table[t]
        name = 'n%d' % len(self.ops)
        self.ops.append((name, expr_fn()))
        self.by_table[t] = name
        self.table_of[name] = t
        return name

    def t(self, n):
        return self.table_of[n]


# ---- three-input lookups ----------------------------------------------------

def tern(c, a, b, d, fn):
    """Node for fn(a, b, d) (bits 0/1); imm bit index (a << 2) | (b << 1) | d."""
    imm = 0
    for idx in range(8):
        if fn((idx >> 2) & 1, (idx >> 1) & 1, idx & 1):
            imm |= 1 << idx
    ta, tb, td = c.t(a), c.t(b), c.t(d)
    t = 0
    for idx in range(8):
        if imm >> idx & 1:
            ma = ta if idx & 4 else ~ta & FULL
            mb = tb if idx & 2 else ~tb & FULL
            md = td if idx & 1 else ~td & FULL
            t |= ma & mb & md
    return c.add(t, lambda: 'O::template Tern<0x%02X>(%s, %s, %s)' % (imm, a, b, d))


def build_ternary(c, target, leaf_vars, sel_vars):
    a, b, d = ('x%d' % v for v in leaf_vars)

    def node(level, fixed):
        if level == 3:
            def fn(va, vb, vd):
                x = 0
                vals = dict(fixed)
                vals[leaf_vars[0]], vals[leaf_vars[1]], vals[leaf_vars[2]] = va, vb, vd
                for i in range(6):
                    x |= vals[i] << (5 - i)
                return (target >> x) & 1
            return tern(c, a, b, d, fn)
        s = sel_vars[level]
        lo = node(level + 1, fixed + [(s, 0)])
        hi = node(level + 1, fixed + [(s, 1)])
        if lo == hi:
            return lo
        return tern(c, 'x%d' % s, hi, lo, lambda vs, vh, vl: vh if vs else vl)

    return node(0, [])


# ---- two-input gates --------------------------------------------------------

def gate(c, op, a, b):
    ta, tb = c.t(a), c.t(b)
    t = {'And': ta & tb, 'Or': ta | tb, 'Xor': ta ^ tb, 'AndNot': ~ta & tb & FULL}[op]
    return c.add(t, lambda: 'O::%s(%s, %s)' % (op, a, b))


def gate_not(c, a):
    return gate(c, 'Xor', a, 'ONES')


def leaf2(c, p, q, tt):
    """tt: 4-bit truth table, index 2*p + q."""
    P_, Q_ = 'x%d' % p, 'x%d' % q
    recipes = {
        0b0000: lambda: 'ZERO', 0b1111: lambda: 'ONES',
        0b1100: lambda: P_, 0b1010: lambda: Q_,
        0b1000: lambda: gate(c, 'And', P_, Q_),
        0b0010: lambda: gate(c, 'AndNot', P_, Q_),
        0b0100: lambda: gate(c, 'AndNot', Q_, P_),
        0b0110: lambda: gate(c, 'Xor', P_, Q_),
        0b1110: lambda: gate(c, 'Or', P_, Q_),
        0b0001: lambda: gate_not(c, gate(c, 'Or', P_, Q_)),
        0b1001: lambda: gate_not(c, gate(c, 'Xor', P_, Q_)),
        0b0111: lambda: gate_not(c, gate(c, 'And', P_, Q_)),
        0b0011: lambda: gate_not(c, P_),
        0b0101: lambda: gate_not(c, Q_),
        0b1011: lambda: gate_not(c, gate(c, 'AndNot', Q_, P_)),
        0b1101: lambda: gate_not(c, gate(c, 'AndNot', P_, Q_)),
    }
    return recipes[tt]()


def mux(c, s, lo, hi):
    if lo == hi:
        return lo
    tl, th = c.t(lo), c.t(hi)
    if lo == 'ZERO':
        return gate(c, 'And', s, hi)
    if hi == 'ZERO':
        return gate(c, 'AndNot', s, lo)
    if hi == 'ONES':
        return gate(c, 'Or', s, lo)
    if lo == 'ONES':
        return gate_not(c, gate(c, 'AndNot', hi, s))
    if th == ~tl & FULL:
        return gate(c, 'Xor', s, lo)
    return gate(c, 'Xor', lo, gate(c, 'And', s, gate(c, 'Xor', lo, hi)))


def build_gates(c, target, leaf_vars, sel_vars):
    p, q = leaf_vars

    def node(level, fixed):
        if level == 4:
            tt = 0
            for vp in (0, 1):
                for vq in (0, 1):
                    vals = dict(fixed)
                    vals[p], vals[q] = vp, vq
                    x = sum(vals[i] << (5 - i) for i in range(6))
                    tt |= ((target >> x) & 1) << (2 * vp + vq)
            return leaf2(c, p, q, tt)
        s = sel_vars[level]
        lo = node(level + 1, fixed + [(s, 0)])
        hi = node(level + 1, fixed + [(s, 1)])
        return mux(c, 'x%d' % s, lo, hi)

    return node(0, [])


# ---- search and emission -----------------------------------------------------

def best_box(box, family):
    targets = [truth(box, b) for b in range(4)]
    nleaf = 3 if family == 'ternary' else 2
    build = build_ternary if family == 'ternary' else build_gates
    best = None
    for leaves in itertools.combinations(range(6), nleaf):
        rest = [v for v in range(6) if v not in leaves]
        c = Circuit()
        outs = []
        for t in targets:
            # The selector order that adds the fewest nodes to what is there.
            trial = None
            for order in itertools.permutations(rest):
                cc = Circuit()
                cc.by_table, cc.table_of, cc.ops = dict(c.by_table), dict(c.table_of), list(c.ops)
                o = build(cc, t, leaves, order)
                if trial is None or len(cc.ops) < len(trial[0].ops):
                    trial = (cc, o)
            c, o = trial
            outs.append(o)
        if best is None or len(c.ops) < len(best[0].ops):
            best = (c, outs)
    c, outs = best
    for b, o in enumerate(outs):
        assert c.t(o) == targets[b], (box, b)
    return best


def emit(family, out):
    name = 'BitsliceRoundTernary' if family == 'ternary' else 'BitsliceRoundGates'
    total = 0
    out.append('template <class O>')
    out.append('inline void %s(typename O::V* l, const typename O::V* r, const uint32_t* k) {' % name)
    out.append('  using V = typename O::V;')
    out.append('  const V ZERO = O::Zero();')
    out.append('  const V ONES = O::Ones();')
    out.append('  (void)ZERO;')
    out.append('  (void)ONES;')
    for box in range(8):
        c, outs = best_box(box, family)
        # Only the nodes the outputs need (trials may leave others behind).
        exprs = dict(c.ops)
        live = set()
        stack = list(outs)
        while stack:
            nm = stack.pop()
            if nm in exprs and nm not in live:
                live.add(nm)
                stack.extend(re.findall(r'\bn\d+\b', exprs[nm].split('(', 1)[1]))
        ops = [(nm, e) for nm, e in c.ops if nm in live]
        total += len(ops)
        out.append('  {  // S%d: %d operations' % (box + 1, len(ops)))
        for i in range(6):
            out.append('    const V x%d = O::Xor(r[%d], O::Bcast(k + %d));' %
                       (i, E[6 * box + i] - 1, 6 * box + i))
        for nm, expr in ops:
            out.append('    const V %s = %s;' % (nm, expr))
        for b, o in enumerate(outs):
            q = 4 * box + b + 1
            j = P.index(q)
            out.append('    l[%d] = O::Xor(l[%d], %s);' % (j, j, o))
        out.append('  }')
    out.append('}')
    out.append('')
    sys.stderr.write('%s: %d operations per round for the S-boxes\n' % (family, total))


def main():
    out = [
        '// Generated by tools/gen_des_sbox_circuits.py from des_tables.h; do not edit.',
        '// One DES round on bit planes: l ^= P(S(E(r) ^ k)), where r and l are the',
        '// 32 planes of a half (plane i = bit i + 1 of the half) and k the 48 round-key',
        '// bits as all-zero or all-one 32-bit words. O supplies the vector type V and',
        '// Zero, Ones, Bcast, Xor, And, Or, AndNot (~a & b) and, for the ternary',
        '// form, Tern<imm>(a, b, c).',
        '#pragma once',
        '',
        '#include <cstdint>',
        '',
        'namespace lockmere::bitslice {',
        '',
    ]
    emit('ternary', out)
    emit('gates', out)
    out.append('}  // namespace lockmere::bitslice')
    print('\n'.join(out))


main()
