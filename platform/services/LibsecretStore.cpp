/*
 * Maps the SecretStore calls onto libsecret's synchronous password calls, each matching items by
 * the schema's two attributes, "service" and "account". Every call passes the one shared
 * cancellable, so calls made after abandonCalls run against a cancelled cancellable, and errorFrom
 * reports that cancellation as denied. errorFrom converts each GError into a SecretStoreError and
 * frees it, so callers hand the error over and must not touch it afterwards.
 */
#include "platform/services/LibsecretStore.hpp"

#include <string>

#include <libsecret/secret.h>

namespace quorvel {
namespace {

// The freedesktop convention for generic passwords; items are matched by their attributes
// alone, so an item stored by another tool under the same service and account is found too.
const SecretSchema& genericPasswordSchema() {
    // The schema is built once, on first use, and lives for the whole process, since every call
    // passes its address to libsecret.
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "org.freedesktop.Secret.Generic";
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        made.attributes[0].name = "service";
        made.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        made.attributes[1].name = "account";
        made.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        // A null name ends the attribute list; the value-initialised struct leaves every later
        // slot zero.
        made.attributes[2].name = nullptr;
        return made;
    }();
    return schema;
}

SecretStoreError errorFrom(GError* error) {
    SecretStoreError result;
    // The message is copied into the result before the error is freed below.
    result.message = (error != nullptr && error->message != nullptr) ? error->message : "unknown error";
    // A null error comes from replace when the store reports failure without setting an error; it
    // becomes failed with "unknown error".
    if (error == nullptr) {
        result.code = SecretStoreError::Code::failed;
    } else if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ||
               g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        // A locked collection and a cancelled call, including one cancelled by abandonCalls, are
        // both reported as denied.
        result.code = SecretStoreError::Code::denied;
    } else if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR) {
        // No session bus, no keyring daemon, or one that does not answer.
        result.code = SecretStoreError::Code::unavailable;
    } else {
        result.code = SecretStoreError::Code::failed;
    }
    // This function takes ownership of the error and frees it here.
    if (error != nullptr) g_error_free(error);
    return result;
}

}  // namespace

// The cancellable is created once per store, and the destructor releases that one reference.
LibsecretStore::LibsecretStore() : cancellable_(g_cancellable_new()) {}

LibsecretStore::~LibsecretStore() { g_object_unref(cancellable_); }

// The cancellation is never reset, so this store can't make working calls again.
void LibsecretStore::abandonCalls() { g_cancellable_cancel(cancellable_); }

Expected<std::optional<std::string>, SecretStoreError> LibsecretStore::find(std::string_view service,
                                                                            std::string_view account) {
    // The C API needs NUL-terminated strings, which a string_view doesn't guarantee, so each
    // argument is copied.
    const std::string serviceText(service);
    const std::string accountText(account);
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(&genericPasswordSchema(), cancellable_, &error, "service",
                                               serviceText.c_str(), "account", accountText.c_str(), nullptr);
    if (error != nullptr) {
        // If libsecret hands back both an error and a value, the value is released before the
        // error is returned.
        if (value != nullptr) secret_password_free(value);
        return unexpected(errorFrom(error));
    }
    // No error and no value means no item matches the two attributes.
    if (value == nullptr) return std::optional<std::string>();
    std::string text(value);
    // libsecret's own release call is used for the returned password, after it has been copied
    // into the string.
    secret_password_free(value);
    return std::optional<std::string>(std::move(text));
}

Expected<void, SecretStoreError> LibsecretStore::replace(std::string_view service, std::string_view account,
                                                         std::string_view label, std::string_view value) {
    // The value is passed as a C string, which would end at the first NUL, so "ab\0cd" would be
    // stored as "ab"; such a value is refused instead.
    if (value.find('\0') != std::string_view::npos) {
        return unexpected(SecretStoreError{SecretStoreError::Code::failed, "The value holds a NUL character."});
    }
    const std::string serviceText(service);
    const std::string accountText(account);
    const std::string labelText(label);
    const std::string valueText(value);
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(
        &genericPasswordSchema(), SECRET_COLLECTION_DEFAULT, labelText.c_str(), valueText.c_str(), cancellable_, &error,
        "service", serviceText.c_str(), "account", accountText.c_str(), nullptr);
    // Failure is either an error or a false result; in the second case errorFrom receives null.
    if (error != nullptr || !stored) return unexpected(errorFrom(error));
    return {};
}

Expected<void, SecretStoreError> LibsecretStore::remove(std::string_view service, std::string_view account) {
    const std::string serviceText(service);
    const std::string accountText(account);
    GError* error = nullptr;
    // False without an error means there was nothing to remove, which is fine.
    secret_password_clear_sync(&genericPasswordSchema(), cancellable_, &error, "service", serviceText.c_str(),
                               "account", accountText.c_str(), nullptr);
    // Success is returned whether or not an item existed.
    if (error != nullptr) return unexpected(errorFrom(error));
    return {};
}

}  // namespace quorvel
