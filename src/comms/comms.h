#pragma once
// The windows of the caller-ID, message, SMS and mail modules, registered by name so the menu,
// the main form's hot spots and poll and the customer form's buttons open them:
//   service messages: svevent and its finders (sveventform.h, svfinders.h), the numbering
//     (messagenumbering.h), the unlisted-caller window tunknow (tunknow.h);
//   telephony: the dial request and customer search (telephony.h), callout and phonecall
//     (dialwindows.h);
//   SMS and mail: addmsg2, smsgctm/mailctm (the gateway client of shell/smsgateway.h) and
//     addmail (one mail, commsmail.h).

namespace vm {

void registerComms();

} // namespace vm
