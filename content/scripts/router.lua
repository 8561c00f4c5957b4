-- The route configuration: where the configuration service is, and the
-- distribution channel this build is for. ./run.sh names the development
-- server it starts in VM_SERVER_URL; without it, the development server's
-- default address.
local server = os.getenv("VM_SERVER_URL")
if server == nil or server == "" then
    server = "http://127.0.0.1:8642/router.php"
end

routerURL = server
-- No channel plug-in: the plain road of e-mail, visitor and social logins.
ProtocolType = ""
-- The login a channel's token is posted to: none, unless the run names one
-- (the failure road names the development server's channel login).
Login_PHP = os.getenv("VM_LOGIN_PHP") or ""
-- Not installed through a partner.
From_Third_Platform_id = ""
