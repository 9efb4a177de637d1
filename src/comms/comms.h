#pragma once
// The SMS and mail windows: addmsg2 "發送簡訊視窗" and smsgctm/mailctm (the bulk windows; the gateway client of
// shell/smsgateway.h) and addmail "郵件傳送視窗" (one mail, commsmail.h), registered by name so
// the main form's hot spots and the customer form's buttons open them.

namespace vm {

void registerComms();

} // namespace vm
