#!/usr/bin/env python3
"""Fails when the game sends a gateway request the development server has no
handler for.

The names the game sends are read from the sources of game/ and app/ (.h and
.cpp; comments do not count): the name argument of every call to
NetModule::addRequest and NetModule::addRequestWithValues (the third), and of
every helper that passes one of its own parameters on as that name (its
calls are read in turn, the name at the parameter's position; a lambda counts
when it is stored in a named variable, `auto send = [&](const char* name) {`).
A name argument is understood when it is
  - a string literal ("a" "b" pieces are joined), also inside JsonValue(...)
    or std::string(...);
  - a constant initialised with one, e.g. `const char kName[] = "x";`,
    `constexpr const char* kName = "x";`, `JsonValue name("x");` or
    `#define NAME "x"`, written plain, as `&name` (for addRequestWithValues)
    or as `Scope::kName`; the constant is looked up in the calling file first,
    then in every file read.
Anything else is a name chosen or built at run time: it is skipped, and the
closing line counts the calls skipped. Macros that wrap a call are not
followed, and a helper is known by its bare name only, so a helper's name
should not be reused for an unrelated function.

The names the development server answers are read from
tools/devserver/handlers/*.cpp: the string literal that opens each `add(`
call, as in `table.add("shop.buy", buyItem);` (so a handler file registers
every name with a literal). Each handler file defines its feature's
register<Feature>Handlers, which must be listed in handlers/features.def (the
server registers nothing else), and no name may be registered twice.

Prints file:line and the name for each request without a handler (and for
each problem of the handler files) and exits 1; otherwise prints one line
with the counts. --root DIR checks another checkout (the self-test's
fixtures); -v also lists every name sent and where.
"""
import argparse
import glob
import os
import re
import sys

BASE_FORWARDERS = {'addRequest': {2}, 'addRequestWithValues': {2}}
# Names that wrap a literal without changing it.
WRAPPERS = {'JsonValue', 'string'}
# Words that may stand before "name(" without making it a declaration.
EXPRESSION_WORDS = {'return', 'else', 'do', 'case', 'co_return', 'co_yield', 'throw', 'new', 'delete'}
# Words that may stand before "(...) {" without the braces being a body.
NOT_FUNCTIONS = {'if', 'for', 'while', 'switch', 'catch', 'return', 'sizeof', 'decltype', 'alignof',
                 'noexcept', 'static_assert', 'defined'}
BODY_QUALIFIERS = {'const', 'override', 'final', 'noexcept', 'mutable', 'volatile', '&', '&&'}
SOURCE_TOPS = ('game', 'app')

PUNCT3 = ('...', '<<=', '>>=', '->*')
PUNCT2 = ('::', '->', '&&', '||', '==', '!=', '<=', '>=', '++', '--', '+=', '-=', '*=', '/=', '%=',
          '&=', '|=', '^=', '<<', '>>', '.*')
STRING_START = re.compile(r'(?:u8|u|U|L)?"')
RAW_START = re.compile(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(')
IDENT = re.compile(r'[A-Za-z_]\w*')
NUMBER = re.compile(r"\.?\d(?:[\w.']|[eEpP][+-])*")
DEFINE = re.compile(r'#\s*define\s+(\w+)\s+((?:"(?:[^"\\\n]|\\.)*"\s*)+)$')
FEATURE_LINE = re.compile(r'^\s*DEVSERVER_FEATURE\(\s*(\w+)\s*\)')


class Token:
    __slots__ = ('kind', 'text', 'line')

    def __init__(self, kind, text, line):
        self.kind, self.text, self.line = kind, text, line


def unescape(body):
    return re.sub(r'\\(.)', lambda m: {'n': '\n', 't': '\t'}.get(m.group(1), m.group(1)), body)


def tokenize(text):
    """Identifiers, literals and punctuation with their lines; comments
    dropped, preprocessor lines kept whole as one 'pp' token."""
    tokens = []
    i, line, n = 0, 1, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if c == '\n':
            line, i, line_start = line + 1, i + 1, True
            continue
        if c in ' \t\r\f\v':
            i += 1
            continue
        if c == '#' and line_start:
            start, first = i, line
            while i < n and text[i] != '\n':
                if text[i] == '\\' and i + 1 < n and text[i + 1] == '\n':
                    line += 1
                    i += 1
                elif text.startswith('//', i):
                    break
                i += 1
            j = text.find('\n', i)
            i = n if j < 0 else j
            tokens.append(Token('pp', text[start:i], first))
            continue
        line_start = False
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
            continue
        if text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            line += text.count('\n', i, j)
            i = j
            continue
        m = RAW_START.match(text, i)
        if m:
            end = text.find(')' + m.group(1) + '"', m.end())
            end = n if end < 0 else end
            tokens.append(Token('str', text[m.end():end], line))
            line += text.count('\n', i, end)
            i = min(n, end + len(m.group(1)) + 2)
            continue
        m = STRING_START.match(text, i)
        if m:
            j = m.end()
            while j < n and text[j] not in '"\n':
                j += 2 if text[j] == '\\' else 1
            tokens.append(Token('str', unescape(text[m.end():j]), line))
            i = j + 1
            continue
        if c == "'":
            j = i + 1
            while j < n and text[j] not in "'\n":
                j += 2 if text[j] == '\\' else 1
            tokens.append(Token('char', text[i:j + 1], line))
            i = j + 1
            continue
        m = IDENT.match(text, i) or NUMBER.match(text, i)
        if m:
            tokens.append(Token('id' if c.isalpha() or c == '_' else 'num', m.group(0), line))
            i = m.end()
            continue
        for width, group in ((3, PUNCT3), (2, PUNCT2)):
            if text[i:i + width] in group:
                tokens.append(Token('op', text[i:i + width], line))
                i += width
                break
        else:
            tokens.append(Token('op', c, line))
            i += 1
    return tokens


CLOSERS = {'(': ')', '[': ']', '{': '}'}


def match_forward(tokens, i):
    """Index of the bracket closing the one at i (len(tokens) if none)."""
    depth = 0
    for j in range(i, len(tokens)):
        t = tokens[j].text if tokens[j].kind == 'op' else None
        if t in CLOSERS:
            depth += 1
        elif t in (')', ']', '}'):
            depth -= 1
            if depth == 0:
                return j
    return len(tokens)


def match_backward(tokens, i):
    """Index of the bracket opening the one at i (-1 if none)."""
    depth = 0
    for j in range(i, -1, -1):
        t = tokens[j].text if tokens[j].kind == 'op' else None
        if t in (')', ']', '}'):
            depth += 1
        elif t in CLOSERS:
            depth -= 1
            if depth == 0:
                return j
    return -1


def split_arguments(tokens, open_index, close_index):
    """The token lists between the brackets, split at top-level commas."""
    args, current, depth = [], [], 0
    for t in tokens[open_index + 1:close_index]:
        if t.kind == 'op' and t.text in CLOSERS:
            depth += 1
        elif t.kind == 'op' and t.text in (')', ']', '}'):
            depth -= 1
        if depth == 0 and t.kind == 'op' and t.text == ',':
            args.append(current)
            current = []
        else:
            current.append(t)
    if current or args:
        args.append(current)
    return args


def parameter_names(tokens, open_index, close_index):
    names = []
    for param in split_arguments(tokens, open_index, close_index):
        texts = [t.text for t in param]
        if '=' in texts:
            param = param[:texts.index('=')]
        if '[' in texts:
            param = param[:texts.index('[')]
        idents = [t.text for t in param if t.kind == 'id']
        names.append(idents[-1] if len(idents) >= 2 else None)
    return names


class Function:
    """A function or named lambda body: its name and parameter names."""

    def __init__(self, name, params, start, end):
        self.name, self.params, self.start, self.end = name, params, start, end


def skip_initialisers(tokens, k):
    """A constructor's initialisers ("a(x), b{y}") stand between its
    parameters and its body: from the bracket closing the last one (at k),
    the index of the ')' closing the parameters; k when there are none, -1
    when k closes something else."""
    close = k
    while close > 0 and tokens[close].text in (')', '}'):
        open_index = match_backward(tokens, close)
        p = open_index - 1
        if p < 1 or tokens[p].kind != 'id':
            break
        while p >= 2 and tokens[p - 1].text == '::' and tokens[p - 2].kind == 'id':
            p -= 2
        separator = tokens[p - 1].text
        if separator == ':' and p >= 2 and tokens[p - 2].text == ')':
            return p - 2
        if separator != ',':
            break
        close = p - 2
    return k if tokens[k].text == ')' else -1


def find_functions(tokens):
    functions = []
    for b, t in enumerate(tokens):
        if t.kind != 'op' or t.text != '{':
            continue
        k = b - 1
        while k >= 0 and tokens[k].text in BODY_QUALIFIERS and tokens[k].kind in ('id', 'op'):
            k -= 1
        if k < 0 or tokens[k].text not in (')', '}'):
            continue
        k = skip_initialisers(tokens, k)
        if k < 0:
            continue
        open_index = match_backward(tokens, k)
        if open_index <= 0:
            continue
        before = tokens[open_index - 1]
        name = None
        if before.kind == 'op' and before.text == ']':
            capture = match_backward(tokens, open_index - 1)
            if capture >= 2 and tokens[capture - 1].text == '=' and tokens[capture - 2].kind == 'id':
                name = tokens[capture - 2].text
        elif before.kind == 'id' and before.text not in NOT_FUNCTIONS:
            name = before.text
        else:
            continue
        functions.append(Function(name, parameter_names(tokens, open_index, k), b, match_forward(tokens, b)))
    return functions


def enclosing_function(functions, index):
    inner = None
    for f in functions:
        if f.start < index < f.end and (inner is None or f.start > inner.start):
            inner = f
    return inner


def constants_of(tokens):
    """name -> list of (kind, value): 'str' for a literal, 'id' for another constant."""
    found = {}

    def note(name, value):
        found.setdefault(name, []).append(value)

    for i, t in enumerate(tokens):
        if t.kind == 'pp':
            m = DEFINE.match(t.text)
            if m:
                note(m.group(1), ('str', ''.join(unescape(s) for s in re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(2)))))
            continue
        if t.kind != 'id' or i == 0:
            continue
        prev = tokens[i - 1]
        if not ((prev.kind == 'id' and prev.text not in EXPRESSION_WORDS) or prev.text in ('*', '&', '>')):
            continue
        j = i + 1
        if j + 1 < len(tokens) and tokens[j].text == '[' and tokens[j + 1].text == ']':
            j += 2
        if j >= len(tokens) or tokens[j].kind != 'op' or tokens[j].text not in ('=', '(', '{'):
            continue
        if tokens[j].text == '=':
            end = j + 1
            while end < len(tokens) and not (tokens[end].kind == 'op' and tokens[end].text in (';', ',')):
                end += 1
            value = resolve_shape(tokens[j + 1:end])
        else:
            close = match_forward(tokens, j)
            if close + 1 >= len(tokens) or tokens[close + 1].text not in (';', ','):
                continue
            value = resolve_shape(tokens[j + 1:close])
        if value:
            note(t.text, value)
    return found


def resolve_shape(arg):
    """('str', literal), ('id', name) or None for a name argument's tokens."""
    arg = list(arg)
    if arg and arg[0].text == '&':
        arg = arg[1:]
    if len(arg) >= 4 and [t.text for t in arg[-4:]] in (['.', 'c_str', '(', ')'], ['.', 'data', '(', ')']):
        arg = arg[:-4]
    if arg and all(t.kind == 'str' for t in arg):
        return ('str', ''.join(t.text for t in arg))
    # Scope::name, or a wrapper: JsonValue("x"), std::string(kName), JsonBox::JsonValue{...}.
    k = 0
    while k + 1 < len(arg) and arg[k].kind == 'id' and arg[k + 1].text == '::':
        k += 2
    if k < len(arg) and arg[k].kind == 'id':
        if k == len(arg) - 1:
            return ('id', arg[k].text)
        if arg[k].text in WRAPPERS and arg[k + 1].text in ('(', '{') and \
                match_forward(arg, k + 1) == len(arg) - 1:
            return resolve_shape(arg[k + 2:-1])
    return None


def is_declaration(tokens, i):
    """Whether the name at i (followed by '(') declares rather than calls."""
    k = i - 1
    while k >= 1 and tokens[k].text == '::' and tokens[k - 1].kind == 'id':
        k -= 2
    if k < 0:
        return False
    prev = tokens[k]
    if prev.kind == 'id':
        return prev.text not in EXPRESSION_WORDS
    return prev.text in ('*', '&', '&&', '>', '~')


class Source:
    def __init__(self, path, rel):
        self.rel = rel
        with open(path, encoding='utf-8', errors='replace') as f:
            self.tokens = tokenize(f.read())
        self.functions = find_functions(self.tokens)
        self.constants = constants_of(self.tokens)


def resolve(shape, source, all_constants, depth=0):
    """The literal names a ('str'|'id', value) shape stands for; [] if unknown."""
    kind, value = shape
    if kind == 'str':
        return [value]
    if depth > 8:
        return []
    candidates = source.constants.get(value) or all_constants.get(value) or []
    names = []
    for candidate in candidates:
        for name in resolve(candidate, source, all_constants, depth + 1):
            if name not in names:
                names.append(name)
    return names


def sent_names(root, verbose_out):
    """(name, file, line) for every request name sent, and the count skipped."""
    sources = []
    for top in SOURCE_TOPS:
        for dirpath, dirnames, files in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(files):
                if name.endswith(('.h', '.hpp', '.cpp')):
                    path = os.path.join(dirpath, name)
                    sources.append(Source(path, os.path.relpath(path, root)))
    all_constants = {}
    for source in sources:
        for name, values in source.constants.items():
            all_constants.setdefault(name, []).extend(values)

    forwarders = {name: set(indices) for name, indices in BASE_FORWARDERS.items()}
    while True:
        sent, skipped, grown = [], [], False
        for source in sources:
            tokens = source.tokens
            for i, t in enumerate(tokens[:-1]):
                if t.kind != 'id' or t.text not in forwarders or tokens[i + 1].text != '(':
                    continue
                if is_declaration(tokens, i):
                    continue
                args = split_arguments(tokens, i + 1, match_forward(tokens, i + 1))
                for index in sorted(forwarders[t.text]):
                    if index >= len(args):
                        continue
                    arg = args[index]
                    line = arg[0].line if arg else t.line
                    shape = resolve_shape(arg)
                    names = resolve(shape, source, all_constants) if shape else []
                    if names:
                        sent.extend((name, source.rel, line) for name in names)
                        continue
                    function = enclosing_function(source.functions, i)
                    if shape and shape[0] == 'id' and function and function.name and \
                            shape[1] in function.params:
                        position = function.params.index(shape[1])
                        if position not in forwarders.setdefault(function.name, set()):
                            forwarders[function.name].add(position)
                            grown = True
                        continue
                    skipped.append((source.rel, line))
        if not grown:
            break
    if verbose_out:
        helpers = sorted(set(forwarders) - set(BASE_FORWARDERS))
        if helpers:
            print('helpers that pass a request name on: ' + ', '.join(helpers), file=verbose_out)
        for name, rel, line in sent:
            print(f'{rel}:{line}: sends "{name}"', file=verbose_out)
        for rel, line in skipped:
            print(f'{rel}:{line}: request name chosen at run time, skipped', file=verbose_out)
    return sent, skipped


def handler_names(root, problems):
    """name -> (file, line) of every name the handler files register."""
    folder = os.path.join(root, 'tools', 'devserver', 'handlers')
    features_path = os.path.join(folder, 'features.def')
    features = {}
    try:
        with open(features_path, encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                m = FEATURE_LINE.match(line)
                if m:
                    features[m.group(1)] = number
    except OSError:
        problems.append(f'{os.path.relpath(features_path, root)}: missing')
    names = {}
    defined = set()
    for path in sorted(glob.glob(os.path.join(folder, '*.cpp'))):
        rel = os.path.relpath(path, root)
        source = Source(path, rel)
        tokens = source.tokens
        own = []
        for i, t in enumerate(tokens[:-2]):
            if t.kind != 'id' or tokens[i + 1].text != '(':
                continue
            if t.text == 'add' and tokens[i + 2].kind == 'str' and not is_declaration(tokens, i):
                j = i + 2
                literal = ''
                while j < len(tokens) and tokens[j].kind == 'str':
                    literal += tokens[j].text
                    j += 1
                if literal in names:
                    first = names[literal]
                    problems.append(f'{rel}:{t.line}: "{literal}" is registered already at {first[0]}:{first[1]}')
                else:
                    names[literal] = (rel, t.line)
            m = re.fullmatch(r'register(\w+)Handlers', t.text)
            if m and i > 0 and tokens[i - 1].text == 'void':
                own.append((m.group(1), t.line))
        if not own:
            problems.append(f'{rel}:1: defines no register<Feature>Handlers function')
        for feature, line in own:
            defined.add(feature)
            if feature not in features:
                problems.append(f'{rel}:{line}: register{feature}Handlers is not listed in '
                                f'tools/devserver/handlers/features.def, so the server never registers it')
    for feature, line in features.items():
        if feature not in defined:
            problems.append(f'tools/devserver/handlers/features.def:{line}: no handler file defines '
                            f'register{feature}Handlers')
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--root', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help='the checkout to check (default: this one)')
    parser.add_argument('-v', '--verbose', action='store_true', help='list every request name sent')
    options = parser.parse_args()
    root = os.path.abspath(options.root)

    problems = []
    handlers = handler_names(root, problems)
    sent, skipped = sent_names(root, sys.stdout if options.verbose else None)
    for name, rel, line in sent:
        if name not in handlers:
            problems.append(f'{rel}:{line}: request "{name}" has no handler in tools/devserver/handlers/')
    for problem in problems:
        print(problem)
    if problems:
        print(f'request names: {len(problems)} problem(s); a request the game sends needs a handler '
              f'registered in tools/devserver/handlers/ (see tools/devserver/README.md)')
        return 1
    print(f'request names: {len(set(n for n, _, _ in sent))} name(s) in {len(sent)} call(s), each answered '
          f'by the development server; {len(skipped)} call(s) with a name chosen at run time skipped')
    return 0


if __name__ == '__main__':
    sys.exit(main())
