#include "Terminal.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace quarrymark::cli {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;
// Before the run starts nothing has been sent: Ctrl+C ends the program at once.
volatile std::sig_atomic_t g_endAtOnce = 1;
// While a password is asked for: the terminal's state to put back first.
volatile std::sig_atomic_t g_asking = 0;
termios g_terminalBeforeAsking{};

void onInterrupt(int)
{
    // Only async-signal-safe calls here.
    if (g_endAtOnce) {
        if (g_asking)
            tcsetattr(STDIN_FILENO, TCSANOW, &g_terminalBeforeAsking);
        const char lineEnd = '\n';
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, &lineEnd, 1);
        _exit(130);
    }
    if (g_interrupted) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return;
    }
    g_interrupted = 1;
}

void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written <= 0)
            return;
        done += written;
    }
}

} // namespace

void watchForInterrupt()
{
    struct sigaction action
    {
    };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Reads and writes of the server connection go on after the flag is set; the run looks at it between lines.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

void stopRunOnInterrupt()
{
    g_endAtOnce = 0;
}

bool interrupted()
{
    return g_interrupted != 0;
}

bool standardInputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

bool standardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

int standardErrorColumns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

std::optional<QString> askWithoutEcho(const QString& prompt)
{
    termios before{};
    if (!standardInputIsTerminal() || tcgetattr(STDIN_FILENO, &before) != 0)
        return std::nullopt;
    g_terminalBeforeAsking = before;
    g_asking = 1;
    termios quiet = before;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // Echo goes off (and what was typed before the question is dropped) before the prompt shows: an answer
    // typed or pasted the moment the prompt appears must not be flushed with it.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    writeStandardError(prompt);

    QByteArray line;
    char c = 0;
    while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line.append(c);
    tcsetattr(STDIN_FILENO, TCSANOW, &before);
    g_asking = 0;
    // The line end the person typed was not shown either.
    writeStandardError(QStringLiteral("\n"));
    if (line.endsWith('\r'))
        line.chop(1);
    const QString answer = QString::fromUtf8(line);
    line.fill('\0');
    return answer;
}

QString readStandardInputLine()
{
    QByteArray line;
    char c = 0;
    // Byte by byte, so that nothing after the line is taken from standard input.
    while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line.append(c);
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = QString::fromUtf8(line);
    line.fill('\0');
    return text;
}

void writeStandardError(const QString& text)
{
    writeAll(STDERR_FILENO, text.toUtf8());
}

} // namespace quarrymark::cli
