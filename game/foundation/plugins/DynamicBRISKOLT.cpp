/*
 * Connects the game's account and payment calls to DesktopChannelSdk. A plug-in forwards its calls
 * to one process-wide adapter, which calls the channel client and, as its delegate, passes logins
 * and logouts back through the current plug-in's notify methods. The adapter only borrows the
 * plug-in and its settings map, so init, configDeveloperInfo and the destructor have to keep both
 * pointers current. A purchase goes through only once configDeveloperInfo has run.
 */
#include "game/foundation/plugins/DynamicBRISKOLT.h"

#include "engine/base/CCCommon.h"
#include "game/foundation/plugins/PluginManager.h"

namespace engine {
namespace plugin {

extern const int kDynamicBRISKOLTLinked = 1;

namespace {

// Null until the first init and never deleted, so the delegate pointer given to the client stays
// valid.
DynamicBRISKOLTImpl* briskoltAdapter = nullptr;

// Issued by the channel for this game.
const char kChannelGameId[] = "1001";
const char kPaymentSignKey[] = "0123456789abcdefghijABCDEFGHIJ01";
// The account server's payment notification script for this channel.
const char kNotifyPath[] = "/briskolt_notify.php";

// init runs inside the factory, so the adapter exists and points at this plug-in before getPlugin
// returns it.
PluginProtocol* createDynamicBRISKOLT()
{
    auto* plugin = new DynamicBRISKOLT();
    if (!plugin->init()) {
        delete plugin;
        return nullptr;
    }
    return plugin;
}

PluginRegistrar briskoltRegistrar("DynamicBRISKOLT", createDynamicBRISKOLT);

}  // namespace

DynamicBRISKOLT::~DynamicBRISKOLT()
{
    // The adapter outlives every plug-in: never leave it pointing at this one.
    if (briskoltAdapter && briskoltAdapter->curProtocol() == this)
        briskoltAdapter->setCurProtocol(nullptr);
    // The adapter borrows the map this plug-in owns, so its pointer is cleared before the delete;
    // the comparison leaves another instance's settings alone.
    if (briskoltAdapter && briskoltAdapter->userServerInfo() == _userInfo)
        briskoltAdapter->setUserServerInfo(nullptr);
    delete _userInfo;
}

bool DynamicBRISKOLT::init()
{
    if (!briskoltAdapter) {
        briskoltAdapter = new DynamicBRISKOLTImpl();
    }
    briskoltAdapter->setCurProtocol(this);
    briskoltAdapter->initialize();
    // A fresh start: no settings, so a purchase waits for configDeveloperInfo.
    if (briskoltAdapter->userServerInfo() == _userInfo)
        briskoltAdapter->setUserServerInfo(nullptr);
    delete _userInfo;
    // Without this null, the destructor or the next configDeveloperInfo would delete the same map
    // again.
    _userInfo = nullptr;
    return true;
}

const char* DynamicBRISKOLT::getRegisteredName()
{
    return "DynamicBRISKOLT";
}

const char* DynamicBRISKOLT::getVersionText()
{
    return "v0.1.01";
}

int DynamicBRISKOLT::getPlatformKind()
{
    return 4;
}

void DynamicBRISKOLT::configDeveloperInfo(const StringMap& info)
{
    delete _userInfo;
    _userInfo = new StringMap(info);
    // The adapter takes the address, not a copy, so it must be given the new map once the old one
    // is freed.
    if (briskoltAdapter)
        briskoltAdapter->configUserInfo(_userInfo);
}

void DynamicBRISKOLT::purchase(StringMap& order)
{
    ProductInfo product;
    product.orderId = order["order_id"];
    product.productName = order["productName"];
    product.notifyUrl = order["loginServer"] + kNotifyPath;
    product.price = order["productPrice"];
    if (briskoltAdapter)
        briskoltAdapter->purchase(&product);
}

void DynamicBRISKOLT::login()
{
    if (briskoltAdapter)
        briskoltAdapter->login();
}

void DynamicBRISKOLT::logout()
{
    if (briskoltAdapter)
        briskoltAdapter->logout();
}

void DynamicBRISKOLT::enterUserCenter()
{
    if (briskoltAdapter)
        briskoltAdapter->enterUserCenter();
}

DynamicBRISKOLTImpl* DynamicBRISKOLTImpl::shared()
{
    return briskoltAdapter;
}

void DynamicBRISKOLTImpl::initialize()
{
    _inLoginInterface = true;
    DesktopChannelSdk::setDelegate(this);
}

void DynamicBRISKOLTImpl::configUserInfo(StringMap* info)
{
    _userServerInfo = info;
}

void DynamicBRISKOLTImpl::login()
{
    DesktopChannelSdk::setLoginOption(1);
    DesktopChannelSdk::loginWithLastUser();
}

void DynamicBRISKOLTImpl::logout()
{
    DesktopChannelSdk::logout();
}

void DynamicBRISKOLTImpl::enterUserCenter()
{
    DesktopChannelSdk::showUserCenter();
}

void DynamicBRISKOLTImpl::purchase(const ProductInfo* product)
{
    // The settings serve only as a gate here: null means configDeveloperInfo has not run since
    // init, and the order is dropped without a result.
    if (!_userServerInfo || !product)
        return;
    DesktopChannelSdk::Payment payment;
    payment.orderId = product->orderId;
    payment.fee = product->price;
    payment.gameId = kChannelGameId;
    payment.gameServer = "";
    payment.subject = product->productName;
    payment.signKey = kPaymentSignKey;
    payment.userId = "";
    DesktopChannelSdk::showPayment(payment);
}

// Code 0 is success; account and user id go out empty, so the token is all the listener gets. It
// points into the caller's string, so a listener that needs it later must copy it.
void DynamicBRISKOLTImpl::loginSucceeded(const std::string& token)
{
    if (_curProtocol)
        _curProtocol->notifyLoginResult(0, "", "", token.c_str());
}

void DynamicBRISKOLTImpl::loginSucceededAgain(const std::string& token)
{
    if (_curProtocol)
        _curProtocol->notifyLoginResult(0, "", "", token.c_str());
}

// logout() only asks the client; the listener hears of a logout when the client calls this.
void DynamicBRISKOLTImpl::loggedOut()
{
    if (_curProtocol)
        _curProtocol->notifyLogout();
}

void DynamicBRISKOLTImpl::gameAccountLogin(const std::string& name, const std::string& password)
{
    CCConsoleLog("name  %s  pwd  %s", name.c_str(), password.c_str());
}

void DynamicBRISKOLTImpl::gameAccountLoginDone()
{
    CCConsoleLog("log  log log!!!");
    CCMessageBox("", "登录成功:key");
}

}  // namespace plugin
}  // namespace engine
