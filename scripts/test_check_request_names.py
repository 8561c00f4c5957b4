#!/usr/bin/env python3
"""check-request-names.py on small fixture trees: every way the game passes a
request name is found (with its file and line), run-time names and comments
are passed over, and the handler files are held to features.def."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check-request-names.py')

NAMES_H = '''\
namespace names {
constexpr const char* kSell = "shop.sell";
}
'''

SHOP_CPP = '''\
#include "game/shop/Names.h"

namespace {
const char kBuy[] = "shop.buy";
}

Shop::Shop(NetModule* net, const char* first) : m_net(net), m_count{0}
{
    m_net->addRequest(this, nullptr, first, nullptr);
}

void Shop::buy(const std::string& item)
{
    m_net->addRequest(this, nullptr, kBuy, item.c_str(), nullptr);
    m_net->addRequest(this, nullptr, names::kSell, nullptr);
    JsonValue name("shop.list");
    JsonValue page(2);
    m_net->addRequestWithValues(this, nullptr, &name, &page, nullptr);
    ask("shop."
        "refresh", 1);
    auto send = [this](int n, const char* what) { m_net->addRequest(this, nullptr, what, nullptr); };
    send(1, "shop.close");
    new Shop(m_net, "shop.first");
    m_net->addRequest(this, nullptr, item.c_str(), nullptr);
    // m_net->addRequest(this, nullptr, "shop.commented", nullptr);
    /* ask("shop.commented", 0); */
}

// Defined after its use: found on a second pass.
void Shop::ask(const char* request, int count)
{
    m_net->addRequest(this, nullptr, request, nullptr);
}
'''

START_CPP = '''\
void start(NetModule* net)
{
    net->addRequest(nullptr, nullptr, "app.start", nullptr);
}
'''

SENT = ['shop.buy', 'shop.sell', 'shop.list', 'shop.refresh', 'shop.close', 'shop.first', 'app.start']


def registry(names, feature='Shop'):
    adds = ''.join(f'    table.add("{name}", answer);\n' for name in names)
    return f'void register{feature}Handlers(GatewayHandlerTable& table)\n{{\n{adds}}}\n'


class CheckRequestNamesTest(unittest.TestCase):
    def tree(self, handler_files, features=('Shop',)):
        root = tempfile.mkdtemp(prefix='request-names-')
        self.addCleanup(subprocess.run, ['rm', '-rf', root])
        files = {
            'game/shop/Names.h': NAMES_H,
            'game/shop/Shop.cpp': SHOP_CPP,
            'app/desktop/Start.cpp': START_CPP,
            'tools/devserver/handlers/features.def':
                ''.join(f'DEVSERVER_FEATURE({feature})\n' for feature in features),
        }
        files.update({f'tools/devserver/handlers/{name}': text for name, text in handler_files.items()})
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), 'w', encoding='utf-8') as f:
                f.write(text)
        return root

    def check(self, root):
        run = subprocess.run([sys.executable, SCRIPT, '--root', root], capture_output=True, text=True)
        return run.returncode, run.stdout.splitlines()

    @staticmethod
    def line_of(text, marker, nth=1):
        lines = [number for number, line in enumerate(text.splitlines(), 1) if marker in line]
        return lines[nth - 1]

    def test_every_form_of_name_is_found_where_it_is_sent(self):
        code, out = self.check(self.tree({'shop.cpp': registry(['unrelated.request'])}))
        self.assertEqual(code, 1)
        where = {
            'shop.buy': ('game/shop/Shop.cpp', self.line_of(SHOP_CPP, 'kBuy, item')),
            'shop.sell': ('game/shop/Shop.cpp', self.line_of(SHOP_CPP, 'names::kSell')),
            'shop.list': ('game/shop/Shop.cpp', self.line_of(SHOP_CPP, '&name')),
            'shop.refresh': ('game/shop/Shop.cpp', self.line_of(SHOP_CPP, 'ask("shop."')),
            'shop.close': ('game/shop/Shop.cpp', self.line_of(SHOP_CPP, 'send(1,')),
            'shop.first': ('game/shop/Shop.cpp', self.line_of(SHOP_CPP, 'new Shop')),
            'app.start': ('app/desktop/Start.cpp', 3),
        }
        expected = {f'{rel}:{line}: request "{name}" has no handler in tools/devserver/handlers/'
                    for name, (rel, line) in where.items()}
        self.assertEqual({line for line in out if 'has no handler' in line}, expected)

    def test_all_answered_passes_and_counts_the_run_time_name(self):
        code, out = self.check(self.tree({'shop.cpp': registry(SENT)}))
        self.assertEqual(code, 0, out)
        self.assertIn('7 name(s) in 7 call(s)', out[-1])
        self.assertIn('1 call(s) with a name chosen at run time skipped', out[-1])

    def test_handler_files_are_held_to_the_feature_list(self):
        files = {
            'shop.cpp': registry(SENT),
            # Registers a name again, and its feature is not on the list.
            'extra.cpp': registry(['shop.buy'], feature='Extra'),
            'empty.cpp': '// nothing yet\n',
        }
        code, out = self.check(self.tree(files, features=('Shop', 'Gone')))
        self.assertEqual(code, 1)
        problems = '\n'.join(out)
        self.assertIn('tools/devserver/handlers/shop.cpp:3: "shop.buy" is registered already at '
                      'tools/devserver/handlers/extra.cpp:3', problems)
        self.assertIn('tools/devserver/handlers/extra.cpp:1: registerExtraHandlers is not listed', problems)
        self.assertIn('tools/devserver/handlers/empty.cpp:1: defines no register<Feature>Handlers', problems)
        self.assertIn('features.def:2: no handler file defines registerGoneHandlers', problems)


if __name__ == '__main__':
    unittest.main()
