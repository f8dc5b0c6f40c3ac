#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace quarrymark {

// The data of one LOAD DATA LOCAL INFILE statement, served from memory under the one name the statement
// gives. A server that asks for any other file gets nothing: the client library's file callbacks are these,
// never its own that would open a file of that name.
struct LocalInfileSource
{
    QByteArray name;
    QByteArrayView data;
    qsizetype position = 0;
    bool refused = false;
    // The name the server asked for, for the refusal's message.
    QByteArray asked = {};
};

// The client library's callbacks (mysql_set_local_infile_handler), with a LocalInfileSource as user data.
namespace localinfile {

int init(void** handle, const char* fileName, void* source);
int read(void* handle, char* buffer, unsigned int size);
void end(void* handle);
int error(void* handle, char* message, unsigned int size);

} // namespace localinfile

} // namespace quarrymark
