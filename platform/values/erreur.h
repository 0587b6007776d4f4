#pragma once

#include <exception>

#include <QByteArray>
#include <QString>

// Base of every exception of the system. The message is French and meant for the user or the log.
class Erreur : public std::exception
{
public:
    explicit Erreur(QString message);

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// A value, a text or a JSON body that cannot be read or converted.
class ErreurValeur : public Erreur
{
public:
    using Erreur::Erreur;
};
