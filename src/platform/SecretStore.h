#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A small synchronous store of secret items addressed by a text key. Calls return within a bounded
// time; once the backing service has failed or not answered in time, the store stays unavailable
// for the rest of the session and every call fails at once.
class SecretStore
{
public:
    enum class ReadStatus { Found, Absent, Unavailable };

    struct ReadResult
    {
        ReadStatus status = ReadStatus::Absent;
        QByteArray data;
    };

    // When an item may be read. Only one class is ever asked for; stores that have no such notion
    // ignore it.
    enum class Accessibility { AfterFirstUnlock };

    SecretStore() = default;
    virtual ~SecretStore();
    SecretStore(const SecretStore &) = delete;
    SecretStore &operator=(const SecretStore &) = delete;

    virtual ReadResult get(const QString &key) = 0;
    // True when the item was written.
    virtual bool set(const QString &key, const QByteArray &data,
                     std::optional<Accessibility> accessibility = std::nullopt) = 0;
    // Writes the item without waiting for the store to confirm it. Calls made later still see the
    // store in that order, and a failure still makes the store unavailable, noticed by the next
    // call. Stores that cannot write in the background write at once.
    virtual void setInBackground(const QString &key, const QByteArray &data);
    // True when the item was deleted or did not exist.
    virtual bool remove(const QString &key) = 0;
    // False once the store failed or timed out in this session.
    virtual bool isAvailable() const = 0;

    // Cross-device synchronisation and access groups mean nothing to the stores we have; the calls
    // are kept so the places that ask for them stay visible.
    virtual void setSynchronizable(bool enabled);
    virtual void setAccessGroup(const std::optional<QString> &group);
};
