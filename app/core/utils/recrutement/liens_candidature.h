#pragma once

#include <QString>
#include <QUrl>

// The WhatsApp messages and links an administrator sends to a first-contact applicant.

// The click-to-chat address of the number's digits alone (no "+", no check of code or length), then
// "?text=" and the message percent-encoded as one URI component (letters, digits and -_.!~*'() kept).
QUrl lienConversationWhatsapp(const QString& whatsapp, const QString& message);
// The profile-completion page on the public web host, the values form-encoded as stored (spaces as "+").
QString lienCompletionProfil(const QString& nom,
                             const QString& whatsapp,
                             const QString& villePays,
                             const QString& activite);
QString messagePreselection(const QString& nom);
QString messageInvitation(const QString& nom, const QString& lienCompletion);
