/* Quarrymark login window skin: a Qt style sheet, applied to the login window only. */

#Form1 {
    background-color: #e9edf2;
}

QGroupBox {
    background-color: #f6f8fa;
    border: 1px solid #b8c2cf;
    border-radius: 6px;
    margin-top: 7px;
    color: #243447;
}

QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 10px;
    padding: 0 4px;
    background-color: #e9edf2;
    color: #34547a;
}

QLabel {
    background: transparent;
    color: #243447;
}

QLineEdit {
    background-color: #ffffff;
    border: 1px solid #a9b5c4;
    border-radius: 3px;
    padding: 1px 4px;
    color: #1b2430;
    selection-background-color: #3d6fa6;
    selection-color: #ffffff;
}

QLineEdit:focus {
    border: 1px solid #3d6fa6;
}

QPushButton {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #fdfdfe, stop: 1 #dde3ea);
    border: 1px solid #9eabbb;
    border-radius: 4px;
    color: #243447;
    padding: 2px 10px;
}

QPushButton:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #e6edf5);
    border-color: #3d6fa6;
}

QPushButton:pressed {
    background-color: #cfd8e3;
}

QPushButton:focus {
    border-color: #3d6fa6;
}

QPushButton:disabled, QLineEdit:disabled, QLabel:disabled {
    color: #8a96a6;
}
