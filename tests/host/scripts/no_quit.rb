# The host ends without its quit notification: the extension's objects go in the process's own clean-up,
# after the interpreter, and must neither call into it nor touch a table that went before them.
require_relative 'check'

model = Sketchup.active_model
check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object')
LimnexTest.select_tool('Probe', true)
check(LimnexTest.tool_state('Probe')[0], 'the tool is not active')
# The stand-in sends no quit notification once it is quitting.
Hostsim.quitting!
puts 'no_quit ok'
