"""The match reports in kale-sim's --json output: one JSON object per match, among probe lines."""
import json


def match_reports(text):
    reports = []
    for line in text.splitlines():
        try:
            j = json.loads(line)
        except ValueError:
            continue
        if isinstance(j, dict) and "result" in j:
            reports.append(j)
    return reports
