# The tool framework: toggling, selecting the active tool, suspension, and one instance per model object.
require_relative 'check'

model = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object')
take_trail

LimnexTest.select_tool('Probe', true)
active, suspended, current, tool = LimnexTest.tool_state('Probe')
check_equal([true, false, true], [active, suspended, current], 'the first toggle activates')
check(model.tools.active_tool.equal?(tool), 'the host has the tool')
LimnexTest.select_tool('Probe', true)
check_equal([false, false, false, tool], LimnexTest.tool_state('Probe'), 'the second toggle deactivates')
LimnexTest.select_tool('Probe', true)
check(model.tools.active_tool.equal?(tool), 'the instance is reused')
trail = take_trail
check_equal(%w[activate deactivate activate], trail.grep(/activate/), 'toggling')
check(!trail.include?('welcome'), 'a tool toggled by code offers no welcome window')

LimnexTest.select_tool('Probe', false)
check_equal(%w[deactivate activate], take_trail.grep(/activate/), 'selecting the active tool')

model.tools.hostsim_with_view_tool { check_equal([true, true, true, tool], LimnexTest.tool_state('Probe'), 'suspended') }
check_equal(%w[suspend resume], take_trail.grep(/suspend|resume/), 'orbiting')

LimnexTest.select_tool('No such tool', false)
check(model.tools.active_tool.nil?, 'an unknown tool deselects')
check_equal([false, false, false, tool], LimnexTest.tool_state('Probe'), 'deselected')

Sketchup.file_new
other = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [other] }, 'no model object for the new model')
check_equal(false, LimnexEx.toolDraw(tool, other.active_view), 'the instance of the dropped model object is gone')
LimnexTest.select_tool('Probe', true)
check(!LimnexTest.tool_state('Probe')[3].equal?(tool), 'another model gets its own tool object')
puts 'tools ok'
